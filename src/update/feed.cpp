/*
 * Turns signed release tokens into Manifest records and picks the one to offer. A token is two
 * base64url texts joined by "."; verify reads the first as JSON through Reader, finds the key its
 * "kid" names, checks the second as a signature over the first, and lets sound_release judge the
 * contents. read_feed runs verify over the "releases" array, keeps the wanted channel and platform
 * and sorts the rest; newest compares such a list with a current version. A bad token gives an
 * empty optional or a skipped entry, with no reason told.
 */
#include "update/feed.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <variant>

#include "text/case.hpp"
#include "text/utf8.hpp"
#include "update/crypto.hpp"

namespace update {
namespace {

using json = nlohmann::json;

// The token format this program reads.
constexpr std::uint64_t TOKEN_FORMAT = 1;
constexpr std::size_t SHA256_HEX = 64;
// The longest file name most file systems store.
constexpr std::size_t MAX_FILE_NAME = 255;
constexpr std::string_view ZIP = ".zip";

// The text without Unicode white space at either end.
std::string_view trim(std::string_view s) {
  // White space can take several bytes, so len tells the caller how many to remove. A len of 0
  // counts as not white and ends the trimming.
  auto white_at = [&](std::size_t i, std::size_t& len) {
    len = text::utf8::sequence_length(s, i);
    if (len == 0) return false;
    const std::u32string cp = text::utf8::decode(s.substr(i, len));
    return !cp.empty() && text::is_white_space(cp[0]);
  };
  std::size_t len = 0;
  while (!s.empty() && white_at(0, len)) s.remove_prefix(len);
  while (!s.empty()) {
    // Step back to the start of the last sequence.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    // The sequence must end exactly where the text does, or removing len bytes would cut in the
    // wrong place. A final no-break space is C2 A0: i steps back from A0 to C2, len is 2 and both
    // bytes go.
    if (!white_at(i, len) || i + len != s.size()) break;
    s.remove_suffix(len);
  }
  return s;
}

// One piece by the standard unsigned rule: an optional "+", then digits.
std::optional<std::uint32_t> piece(std::string_view p) {
  // from_chars takes no "+" itself, so one is removed first; a second one fails the digit test.
  if (p.starts_with('+')) p.remove_prefix(1);
  if (p.empty() || !std::ranges::all_of(p, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
  // 4294967296 is one more than 32 bits hold and ends here; leading zeros are accepted, so "007"
  // is 7.
  if (ec != std::errc() || end != p.data() + p.size()) return std::nullopt;
  return v;
}

// The payload's own keys and the release's, each read once.
struct Payload {
  // Optional members tell a missing key from one that holds 0 or an empty text; read_payload
  // relies on that to demand all of them but notes.
  std::optional<std::uint64_t> v;
  std::optional<std::string> kid, kind;
  std::optional<std::string> version, channel, platform, url, sha256, min_os, notes;
  std::optional<std::int64_t> date;
  std::optional<std::uint64_t> size;
};

enum class Field : std::uint8_t { V, Kid, Kind, Version, Date, Channel, Platform, Url, Size, Sha256, MinOs, Notes };

// Every key the payload reads, with its field.
const std::map<std::string, Field, std::less<>>& fields() {
  static const std::map<std::string, Field, std::less<>> m = {
      {"v", Field::V},           {"kid", Field::Kid},         {"kind", Field::Kind},       {"version", Field::Version},
      {"date", Field::Date},     {"channel", Field::Channel}, {"platform", Field::Platform}, {"url", Field::Url},
      {"size", Field::Size},     {"sha256", Field::Sha256},   {"min_os", Field::MinOs},    {"notes", Field::Notes}};
  return m;
}

// Reads the payload as events: a DOM parse would keep the last of two equal
// keys silently, so repeats are refused here.
class Reader : public nlohmann::json_sax<json> {
 public:
  Payload out;
  bool failed = false;

  // Null, booleans and fractions become monostate, which no field accepts: "notes": null refuses
  // the payload, while leaving notes out does not.
  bool null() override { return value(std::monostate{}); }
  bool boolean(bool) override { return value(std::monostate{}); }
  bool number_integer(number_integer_t n) override { return value(static_cast<std::int64_t>(n)); }
  bool number_unsigned(number_unsigned_t n) override { return value(static_cast<std::uint64_t>(n)); }
  bool number_float(number_float_t, const string_t&) override { return value(std::monostate{}); }
  bool string(string_t& s) override { return value(s); }
  bool binary(binary_t&) override { return fail(); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      ++depth_;
      return true;
    }
    if (!compound()) return false;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return fail();  // the payload is an object
    if (!compound()) return false;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    // Keys inside a nested value are neither checked for repeats nor matched to a field, so an
    // ignored object may hold a "v" of its own.
    if (depth_ != 1) return true;
    if (!seen_.insert(k).second) return fail();  // a key given twice
    const auto it = fields().find(k);
    // An unknown key leaves current_ empty, which makes value and compound pass over what follows
    // it.
    current_ = it == fields().end() ? std::nullopt : std::optional<Field>(it->second);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return fail(); }

 private:
  using Value = std::variant<std::monostate, std::int64_t, std::uint64_t, std::string>;
  // 0 outside the payload object, 1 directly inside it, more within nested values.
  int depth_ = 0;
  std::optional<Field> current_;
  std::set<std::string, std::less<>> seen_;

  bool fail() {
    failed = true;
    return false;
  }
  // An object or array as a value: fine for an ignored key, wrong for ours.
  bool compound() {
    if (depth_ == 1 && current_) return fail();
    return true;
  }
  bool value(const Value& v) {
    if (depth_ == 0) return fail();
    if (depth_ > 1 || !current_) return true;
    const Field f = *std::exchange(current_, std::nullopt);
    return store(f, v) || fail();
  }
  static std::optional<std::string> text_of(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
  }
  // Unsigned integers only: a fraction, a negative number or one beyond the
  // type's range is refused.
  static std::optional<std::uint64_t> unsigned_of(const Value& v, std::uint64_t max) {
    if (const auto* u = std::get_if<std::uint64_t>(&v); u && *u <= max) return *u;
    return std::nullopt;
  }
  // The parser reports non-negative numbers as unsigned, so an ordinary date such as 1700000000
  // takes the second branch and the first serves negative ones.
  static std::optional<std::int64_t> signed_of(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* u = std::get_if<std::uint64_t>(&v);
        u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
  }
  bool store(Field f, const Value& v) {
    // An empty result means a wrong type or range; the false returned here makes value fail the
    // whole payload.
    auto put = [](auto& slot, auto got) {
      if (!got) return false;
      slot = *got;
      return true;
    };
    switch (f) {
      case Field::V: return put(out.v, unsigned_of(v, std::numeric_limits<std::uint32_t>::max()));
      case Field::Size: return put(out.size, unsigned_of(v, std::numeric_limits<std::uint64_t>::max()));
      case Field::Date: return put(out.date, signed_of(v));
      case Field::Kid: return put(out.kid, text_of(v));
      case Field::Kind: return put(out.kind, text_of(v));
      case Field::Version: return put(out.version, text_of(v));
      case Field::Channel: return put(out.channel, text_of(v));
      case Field::Platform: return put(out.platform, text_of(v));
      case Field::Url: return put(out.url, text_of(v));
      case Field::Sha256: return put(out.sha256, text_of(v));
      case Field::MinOs: return put(out.min_os, text_of(v));
      case Field::Notes: return put(out.notes, text_of(v));
    }
    return false;
  }
};

// The payload's JSON, read by the rules above; nothing when unreadable.
std::optional<Payload> read_payload(const std::vector<std::uint8_t>& bytes) {
  Reader r;
  // The last argument makes the parser demand the end of the input after the object, so trailing
  // text is an error.
  const bool ok = json::sax_parse(bytes.begin(), bytes.end(), &r, nlohmann::detail::input_format_t::json, true);
  if (!ok || r.failed) return std::nullopt;
  const Payload& p = r.out;
  if (!p.v || !p.kid || !p.kind || !p.version || !p.date || !p.channel || !p.platform || !p.url || !p.size ||
      !p.sha256 || !p.min_os) {
    return std::nullopt;
  }
  return p;
}

// The release's own checks: format, kind, version, address and checksum length.
bool sound_release(const Payload& p) {
  if (*p.v != TOKEN_FORMAT || *p.kind != "release" || !version(*p.version)) return false;
  const std::string base = download_base();
  if (!p.url->starts_with(base)) return false;
  const std::string_view rest = std::string_view(*p.url).substr(base.size());
  // The address must repeat the version text exactly: "1.2.0" demands the download base, then
  // "1.2.0/", then a file name with no further slash.
  const std::string folder = *p.version + "/";
  if (!rest.starts_with(folder)) return false;
  const std::string name(rest.substr(folder.size()));
  if (name.empty() || name.find('/') != std::string::npos || !release_file_name(name)) return false;
  return p.sha256->size() == SHA256_HEX;
}

}  // namespace

std::optional<Version> version(std::string_view text) {
  const std::string_view t = trim(text);
  std::array<std::string_view, 3> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = t.find('.', start);
    const bool last = i + 1 == parts.size();
    if (last != (dot == std::string_view::npos)) return std::nullopt;  // too few or too many pieces
    parts[i] = t.substr(start, last ? std::string_view::npos : dot - start);
    // After the last piece dot is npos and this wraps to 0, which is not used again.
    start = dot + 1;
  }
  const auto a = piece(parts[0]), b = piece(parts[1]), c = piece(parts[2]);
  if (!a || !b || !c) return std::nullopt;
  return Version{*a, *b, *c};
}

std::optional<Manifest> verify(std::string_view token, const Keys& keys) {
  // 1-2. Trim; split at the first ".".
  const std::string_view t = trim(token);
  const std::size_t dot = t.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view payload_text = t.substr(0, dot), signature_text = t.substr(dot + 1);
  // 3-4. Decode and read the payload.
  const auto bytes = crypto::base64url(payload_text);
  if (!bytes) return std::nullopt;
  // The payload is read before its signature is checked because kid, which selects the key, is
  // inside it. Until crypto::verify succeeds, nothing but kid may be acted on.
  const auto payload = read_payload(*bytes);
  if (!payload) return std::nullopt;
  // 5-8. The key, the signature over the segment text.
  const auto key = std::ranges::find_if(keys, [&](const Key& k) { return k.id == *payload->kid; });
  if (key == keys.end()) return std::nullopt;
  const auto signature = crypto::base64url(signature_text);
  // The signature covers the encoded text before the dot, not the decoded bytes, so payload_text
  // must be passed unchanged.
  if (!signature || !crypto::verify(*signature, payload_text, key->public_key)) return std::nullopt;
  // 9-10. The release itself.
  if (!sound_release(*payload)) return std::nullopt;
  const Payload& p = *payload;
  // The values go in by position, so their order must follow Manifest's members; two swapped texts
  // would still compile.
  return Manifest{*p.version, *p.date,   *p.channel, *p.platform,          *p.url,
                  *p.size,    *p.sha256, *p.min_os,  p.notes.value_or("")};
}

std::vector<Manifest> read_feed(const json& body, const Keys& keys, std::string_view channel,
                                std::string_view platform) {
  std::vector<Manifest> out;
  if (!body.is_object()) return out;
  const auto it = body.find("releases");
  if (it == body.end() || !it->is_array()) return out;
  for (const json& e : *it) {
    if (!e.is_string()) continue;
    // A token that fails is skipped and the rest of the feed is still read.
    auto m = verify(e.get_ref<const std::string&>(), keys);
    if (m && m->channel == channel && m->platform == platform) out.push_back(std::move(*m));
  }
  // Both version calls have a value, because verify lets through only texts that parse. unique
  // compares neighbours and keeps the first, so the sort must come before it, and a stable sort
  // lets the earlier entry of the feed win.
  std::ranges::stable_sort(out, [](const Manifest& a, const Manifest& b) { return *version(a.version) > *version(b.version); });
  const auto dup = std::ranges::unique(out, [](const Manifest& a, const Manifest& b) { return a.version == b.version; });
  out.erase(dup.begin(), dup.end());
  return out;
}

std::optional<Manifest> newest(const std::vector<Manifest>& releases, std::string_view current) {
  const auto now = version(current);
  if (!now) return std::nullopt;
  const Manifest* best = nullptr;
  std::optional<Version> best_v;
  for (const Manifest& m : releases) {
    const auto v = version(m.version);
    // Of equal highest versions the last in the list wins.
    if (v && *v > *now && (!best_v || *v >= *best_v)) {
      best = &m;
      best_v = v;
    }
  }
  // Returns a copy, since best points into the caller's list.
  return best ? std::optional<Manifest>(*best) : std::nullopt;
}

std::string channel_of(std::optional<std::string_view> value) {
  // The match is exact, so "Internal" gives "stable".
  return value && *value == "internal" ? "internal" : "stable";
}

std::string channel() {
  const char* v = std::getenv("VELMORA_UPDATE_CHANNEL");
  return channel_of(v ? std::optional<std::string_view>(v) : std::nullopt);
}

bool release_file_name(std::string_view name) {
  // The ".." test covers the whole name: "app..zip" is refused here, though its stem "app." would
  // pass the checks below.
  if (name.size() > MAX_FILE_NAME || !name.ends_with(ZIP) || name.find("..") != std::string_view::npos) return false;
  auto plain = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  const std::string_view stem = name.substr(0, name.size() - ZIP.size());
  if (stem.empty() || !plain(stem.front())) return false;
  return std::ranges::all_of(stem, [&](char c) { return plain(c) || c == '.' || c == '_' || c == '-'; });
}

std::string file_name(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  // An address ending in "/" gives an empty name, and one without any "/" comes back whole.
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace update
