// JSON form of an object's sequencing settings and the design's sewing settings.
#include "design/project/record_readers.hpp"
#include "design/project/records.hpp"

namespace design::project::json {

namespace {

// The writer picks a name by casting the enumerator to an index, and the reader uses the same
// table. The order must therefore follow the enumerator values, and a new enumerator needs its
// name at the matching place.
constexpr std::string_view kTies[] = {"Off", "Small", "Lock"};
constexpr std::string_view kTrims[] = {"Auto", "Always", "Never"};
constexpr std::string_view kTravels[] = {"Auto", "Jump"};

// A key's position here is the case number in read_seq, so moving a key means renumbering the
// cases. write_seq spells the same keys out by hand and has to be kept in step.
constexpr std::string_view kSeqKeys[] = {"tie_in", "tie_off", "trim", "travel", "stop_after",
                                         "entry",  "exit",    "locked", "branch"};
constexpr RecordForm kSeqForm{"sequencing settings", kSeqKeys, 0, 0};
constexpr std::string_view kSewingKeys[] = {"trim_len", "max_move", "ties", "hidden_travel", "sew_gap", "return_to_start"};
constexpr RecordForm kSewingForm{"sewing settings", kSewingKeys, 0, 0};

// An unset point is written as an explicit null, so the entry and exit keys are present in every
// object write_seq produces.
void write_opt_pt(Writer& w, const std::optional<geom::Pt>& p) {
  if (p)
    write_pt(w, *p);
  else
    w.null();
}

}  // namespace

void write_seq(Writer& w, const params::Seq& s) {
  w.begin_object();
  w.key("tie_in");
  w.string(kTies[static_cast<std::size_t>(s.tie_in)]);
  w.key("tie_off");
  w.string(kTies[static_cast<std::size_t>(s.tie_off)]);
  w.key("trim");
  w.string(kTrims[static_cast<std::size_t>(s.trim)]);
  w.key("travel");
  w.string(kTravels[static_cast<std::size_t>(s.travel)]);
  w.key("stop_after");
  w.boolean(s.stop_after);
  w.key("entry");
  write_opt_pt(w, s.entry);
  w.key("exit");
  write_opt_pt(w, s.exit);
  w.key("locked");
  w.boolean(s.locked);
  w.key("branch");
  w.boolean(s.branch);
  w.end_object();
}

void write_sewing(Writer& w, const params::Sewing& s) {
  w.begin_object();
  w.key("trim_len");
  w.f64(s.trim_len);
  w.key("max_move");
  w.f64(s.max_move);
  w.key("ties");
  w.boolean(s.ties);
  w.key("hidden_travel");
  w.boolean(s.hidden_travel);
  w.key("sew_gap");
  w.f64(s.sew_gap);
  w.key("return_to_start");
  w.boolean(s.return_to_start);
  w.end_object();
}

namespace records {

template <class V>
params::Seq read_seq(V& v) {
  // Starts from the default settings, and the callback assigns just the field it is called for, so
  // a field that gets no call keeps its default.
  params::Seq s;
  read_record(v, kSeqForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: s.tie_in = read_enum<params::Tie>(f, kTies); break;
      case 1: s.tie_off = read_enum<params::Tie>(f, kTies); break;
      case 2: s.trim = read_enum<params::Trim>(f, kTrims); break;
      case 3: s.travel = read_enum<params::Travel>(f, kTravels); break;
      case 4: s.stop_after = read_bool(f); break;
      case 5: s.entry = read_opt_pt(f); break;
      case 6: s.exit = read_opt_pt(f); break;
      case 7: s.locked = read_bool(f); break;
      // The default case stands for index 8, branch. A key added to kSeqKeys without its own case
      // would end up overwriting branch.
      default: s.branch = read_bool(f); break;
    }
  });
  return s;
}

template <class V>
params::Sewing read_sewing(V& v) {
  params::Sewing s;
  read_record(v, kSewingForm, [&](std::size_t i, V& f) {
    switch (i) {
      // Lengths are stored as read, with no range check. The repair function is what raises a
      // negative trim_len or sew_gap to 0.
      case 0: s.trim_len = read_f64(f); break;
      case 1: s.max_move = read_f64(f); break;
      case 2: s.ties = read_bool(f); break;
      case 3: s.hidden_travel = read_bool(f); break;
      case 4: s.sew_gap = read_f64(f); break;
      // Index 5, return_to_start, is handled as the default, so a seventh key needs a case of its
      // own.
      default: s.return_to_start = read_bool(f); break;
    }
  });
  return s;
}

}  // namespace records

VELMORA_RECORD_READER(params::Seq, read_seq)
VELMORA_RECORD_READER(params::Sewing, read_sewing)

}  // namespace design::project::json
