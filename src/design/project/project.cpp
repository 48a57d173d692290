// Loading and saving design documents.
#include "design/project/project.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "design/project/document_reader.hpp"
#include "design/project/json_reader.hpp"
#include "design/project/legacy.hpp"
#include "design/project/records.hpp"
#include "files/files.hpp"
#include "files/huge_pages.hpp"
#include "text/printable.hpp"
#include "text/utf8.hpp"

namespace design::project {

namespace {

std::string errno_text(int err) { return std::system_category().message(err); }

// Largest design document read: far above real designs (a few MB), low enough
// that parsing one cannot exhaust memory.
constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;
const std::string kTooLarge = "the design document is larger than 64 MB, the most Velmora reads";
// Bytes read at a time beyond the size the file had when opened.
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

std::expected<std::string, std::string> read_text(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO cannot hang the read; only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_text(errno));
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(errno_text(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(S_ISDIR(st.st_mode) ? errno_text(EISDIR) : std::string("not a regular file"));
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxDocumentBytes) {
    ::close(fd);
    return std::unexpected(kTooLarge);
  }
  // The file is read into its final buffer, mapped in ahead of the reads.
  const auto size = static_cast<std::size_t>(st.st_size);
  data.reserve(files::huge_room(size));
  files::advise_huge_pages(data.data(), data.capacity());
  files::prefault(data.data(), size);
  for (;;) {
    if (data.size() == data.capacity()) data.reserve(data.size() + kReadChunk);  // grew while read, or a pipe
    const std::size_t had = data.size();
    ssize_t n = 0;
    int err = 0;
    data.resize_and_overwrite(data.capacity(), [&](char* p, std::size_t room) {
      n = ::read(fd, p + had, room - had);
      err = errno;
      return had + (n > 0 ? static_cast<std::size_t>(n) : 0);
    });
    if (n < 0) {
      if (err == EINTR) continue;
      ::close(fd);
      return std::unexpected(errno_text(err));
    }
    if (n == 0) break;
    if (data.size() > kMaxDocumentBytes) {
      ::close(fd);
      return std::unexpected(kTooLarge);
    }
  }
  ::close(fd);
  if (!text::utf8::valid(data)) return std::unexpected(std::string("the file does not contain valid UTF-8 text"));
  return data;
}

void write_wrapper(json::Writer& w, const Design& d, const std::optional<std::string>& source) {
  w.begin_object();
  w.key("format");
  w.string(kFormatTag);
  w.key("version");
  w.u64(kFormatVersion);
  w.key("app");
  w.string(kAppVersion);
  if (source) {
    w.key("source");
    w.string(*source);
  }
  w.key("design");
  json::write_design(w, d);
  w.end_object();
}

// The text is written into one buffer, sized by a measuring pass first.
std::string wrapper_text(const Design& d, const std::optional<std::string>& source, bool indented,
                         bool& non_finite) {
  json::Writer room = json::Writer::measuring(indented);
  write_wrapper(room, d, source);
  json::Writer w(indented);
  w.reserve(room.size());
  write_wrapper(w, d, source);
  non_finite = w.wrote_non_finite();
  return w.take();
}

}  // namespace

std::expected<std::string, std::string> document_text(const Design& design, const std::optional<std::string>& source,
                                                      bool indented) {
  bool non_finite = false;
  std::string text = wrapper_text(design, source, indented, non_finite);
  if (!non_finite) return text;
  // A NaN or an infinity would be written as null and make the document
  // unreadable: write the repaired values instead.
  Design fixed = design;
  repair(fixed);
  text = wrapper_text(fixed, source, indented, non_finite);
  if (non_finite) return std::unexpected(std::string("the design holds a number that is not finite and cannot be saved"));
  return text;
}

namespace {

// Most underlay layers one object may carry: the built-in styles use two, and
// every layer is a pass over the whole shape.
constexpr std::size_t MAX_UNDERLAY_LAYERS = 16;

// Refuses what no editor makes and generation could not afford: more underlay
// layers on one object than the cap.
std::expected<void, std::string> check_limits(const Design& d) {
  for (const EmbObject& o : d.objects) {
    if (o.params.underlay.size() <= MAX_UNDERLAY_LAYERS) continue;
    return std::unexpected("the object \"" + text::printable(json::excerpt(o.name)) + "\" has " +
                           std::to_string(o.params.underlay.size()) + " underlay layers, more than the " +
                           std::to_string(MAX_UNDERLAY_LAYERS) + " an object may carry");
  }
  return {};
}

}  // namespace

std::expected<Loaded, std::string> read_tree(std::string_view text) {
  std::string big_version;
  auto parsed = json::parse(text, {.reject_duplicates = false, .big_version = &big_version});
  if (!parsed) return std::unexpected("not a Velmora project (" + parsed.error() + ")");
  const nlohmann::json& v = *parsed;

  Loaded out;
  if (v.is_object()) {
    auto src = v.find("source");
    if (src != v.end() && src->is_string()) out.source = src->get<std::string>();
  }

  const nlohmann::json* format = nullptr;
  if (v.is_object()) {
    auto f = v.find("format");
    if (f != v.end() && f->is_string()) format = &*f;
  }

  if (format) {
    const std::string& tag = format->get_ref<const std::string&>();
    if (tag != kFormatTag) return std::unexpected("not a Velmora project (format \"" + json::excerpt(tag) + "\")");
    std::uint64_t version = 0;
    auto ver = v.find("version");
    if (ver != v.end()) {
      if (ver->is_number_unsigned()) {
        version = ver->get<std::uint64_t>();
      } else if (ver->is_number_float() && !big_version.empty()) {
        return std::unexpected("this project was saved by a newer Velmora (format " + json::excerpt(big_version) +
                               "); update Velmora to open it");
      }
    }
    if (version > kFormatVersion)
      return std::unexpected("this project was saved by a newer Velmora (format " + std::to_string(version) +
                             "); update Velmora to open it");
    auto des = v.find("design");
    if (des == v.end()) return std::unexpected(std::string("the project has no design in it"));
    auto d = json::design_from(*des);
    if (!d) return std::unexpected("the project is damaged (" + d.error() + ")");
    out.design = std::move(*d);
    out.version = static_cast<std::uint32_t>(version);
    out.upgraded = version != kFormatVersion;
  } else {
    auto v1 = legacy::read_v1(v);
    if (!v1) return std::unexpected("not a Velmora project (" + v1.error() + ")");
    out.design = legacy::migrate(std::move(*v1));
    out.version = 1;
    out.upgraded = true;
  }
  return out;
}

std::expected<Loaded, std::string> load_text(std::string_view text) {
  // The tree reader takes what the direct read leaves: older versions and
  // every damaged text, whose message it gives.
  std::optional<Loaded> direct = read_direct(text);
  std::expected<Loaded, std::string> out = direct ? std::move(*direct) : read_tree(text);
  if (!out) return out;
  if (auto fits = check_limits(out->design); !fits) return std::unexpected(fits.error());
  repair(out->design);
  return out;
}

std::expected<Loaded, std::string> load(const std::filesystem::path& path) {
  auto text = read_text(path);
  if (!text) return std::unexpected(text.error());
  return load_text(*text);
}

std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return files::write_atomic(path, bytes, files::Links::Refuse, ".vlm-tmp");
}

std::expected<void, std::string> save(const Design& design, const std::filesystem::path& path) {
  auto text = document_text(design, std::nullopt, true);
  if (!text) return std::unexpected(text.error());
  return write_atomic(path, *text);
}

}  // namespace design::project
