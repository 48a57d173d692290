/*
 * Re-orders short stretches of same-coloured reversible objects by searching, over the subsets of
 * members already sewn, for the cheapest order and directions. The walk over the sequence cuts out
 * each stretch, replays the needle up to it, hands it to a solver and writes the choice back
 * before going on, so later stretches start from the updated needle. Each possible move is sampled
 * once into a profile, which is then priced for whichever members are still unsewn. Object
 * positions are taken once per pass: members only trade places inside their own stretch, so what
 * lies before or after another stretch stays the same.
 */
#include "autodigitize/mod/order_runs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace autodigitize::order {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::size_t DIRECTIONS = 2;  // entered at a, entered at b

// One run of the sequence with what its profiles need to know.
struct Run {
  std::size_t p = 0;                 // position of the first member
  std::vector<std::size_t> members;  // made indices
  std::size_t colour = 0;
  std::optional<geom::Pt> entry;     // where the needle is before the run
};

// Position of every made object in the sequence.
std::vector<std::size_t> positions(const std::vector<std::size_t>& sequence, std::size_t n) {
  // Expects every made object in the sequence; one left out would read as position 0.
  std::vector<std::size_t> pos(n, 0);
  for (std::size_t i = 0; i < sequence.size(); ++i) pos[sequence[i]] = i;
  return pos;
}

// Keeps references to the data, sequence, positions and entries, so these must outlive it. solve()
// appends to ends_ and is meant to run once per solver; profile() needs no solve() first.
class RunSolver {
 public:
  RunSolver(const Data& data, const std::vector<std::size_t>& sequence, const std::vector<std::size_t>& pos,
            const std::vector<std::optional<geom::Pt>>& entries, Run run)
      : data_(data), sequence_(sequence), pos_(pos), entries_(entries), run_(std::move(run)),
        len_(run_.members.size()) {}

  // The chosen members with their directions, or none when no order is allowed.
  std::optional<RunChoice> solve() {
    // The ends come first because seeding, filling and the exit charge all read them.
    prepare_ends();
    const std::vector<std::uint32_t> preds = predecessor_masks();
    // One bit per member: 3 members give 0b111. The masks have 32 bits and the table doubles with
    // each member, so runs must stay short.
    const std::uint32_t all = (1u << len_) - 1;
    table_.assign((std::size_t{1} << len_) * len_ * DIRECTIONS, Cell{});
    seed(preds, all);
    fill(preds);
    return pick(all);
  }

  // The least charge found for sewing exactly the members of a mask, ending with member r in
  // direction o. INF marks a state not reached; `back` is the index of the state before it, empty
  // for a first member.
  struct Cell {
    double charge = INF;
    std::optional<std::size_t> back;
  };

  // Direction varies fastest, then the last member, then the mask. With 3 members, mask 0b101, r =
  // 2 and o = 1 the index is (5 * 3 + 2) * 2 + 1 = 35; pick() gets o back as 35 % 2 = 1 and r as
  // 17 % 3 = 2.
  std::size_t cell_index(std::uint32_t mask, std::size_t r, std::size_t o) const {
    return (mask * len_ + r) * DIRECTIONS + o;
  }

  void prepare_ends() {
    for (const std::size_t k : run_.members) {
      ends_.push_back({oriented_ends(data_, k, false), oriented_ends(data_, k, true)});
    }
  }

  // Only waits between members become bits. Waits on objects outside the run are not affected,
  // since the run as a whole keeps its positions.
  std::vector<std::uint32_t> predecessor_masks() const {
    std::vector<std::uint32_t> preds(len_, 0);
    for (std::size_t r = 0; r < len_; ++r) {
      for (const std::size_t j : data_.below[run_.members[r]]) {
        for (std::size_t q = 0; q < len_; ++q) {
          if (run_.members[q] == j) preds[r] |= 1u << q;
        }
      }
    }
    return preds;
  }

  // Members satisfy neither test, as their order is still open; the profile records them as bits
  // instead.
  bool before_run(std::size_t k) const { return pos_[k] < run_.p; }
  bool after_run(std::size_t k) const { return pos_[k] >= run_.p + len_; }

  // The result does not depend on which members are sewn, so one profile serves every mask.
  MoveProfile profile(geom::Pt x, geom::Pt y) const {
    MoveProfile prof;
    prof.length = x.dist(y);
    const double L = prof.length;
    if (L < NEAR) return prof;
    // Beyond the trim length the samples are only a flag: one entry when a single later fill
    // covers both ends, which profile_charge prices at the plain length, and none for a trim.
    if (L > data_.trim_len) {
      for (const std::size_t k : data_.objects_of(run_.colour)) {
        if (after_run(k) && data_.has_fill(k) && covered(data_, k, x, TOUCH) && covered(data_, k, y, TOUCH)) {
          prof.samples.push_back({0, Under::SewnAfter});
          break;
        }
      }
      return prof;
    }
    // Objects whose box misses the move are dropped once here rather than tested at every sample.
    const geom::BBox move = geom::BBox::spanning(x, y).grown(TOUCH);
    std::vector<std::size_t> near;
    for (const std::size_t k : data_.objects_of(run_.colour)) {
      const geom::BBox& b = data_.outline_box[k];
      if (move.min_x <= b.max_x && move.max_x >= b.min_x && move.min_y <= b.max_y && move.max_y >= b.min_y) {
        near.push_back(k);
      }
    }
    const std::size_t m = sample_count(L, STEP);
    for (std::size_t i = 0; i < m; ++i) {
      const geom::Pt s = sample_point(x, y, i, m);
      MoveProfile::Sample sample;
      for (std::size_t r = 0; r < len_; ++r) {
        const std::size_t k = run_.members[r];
        if (covered(data_, k, s, data_.cover_margin[k])) sample.members |= 1u << r;
      }
      bool later = false, earlier = false;
      for (const std::size_t k : near) {
        if (!after_run(k) && !before_run(k)) continue;
        if (!covered(data_, k, s, data_.cover_margin[k])) continue;
        (after_run(k) ? later : earlier) = true;
        // A later object decides the sample whatever else covers it, so the search can stop.
        if (later) break;
      }
      sample.under = later ? Under::SewnAfter : earlier ? Under::SewnBefore : Under::Bare;
      prof.samples.push_back(sample);
    }
    return prof;
  }

 private:
  // The charge of leaving the run from this ending. It is zero for every ending when the sequence
  // stops or the next object has another colour, so it then favours none.
  double exit_charge(std::size_t r, std::size_t o) const {
    const std::size_t after = run_.p + len_;
    if (after >= sequence_.size()) return 0.0;
    const std::size_t next = sequence_[after];
    if (data_.colour(next) != run_.colour) return 0.0;
    const geom::Pt from = ends_[r][o].second;
    std::vector<geom::Pt> starts;
    // A reversible object without a forced entry may start at either end, and the cheaper start
    // counts; otherwise its start is settled by the forced entry or by where the needle comes
    // from.
    if (data_.reversible[next] && !entries_[next]) {
      starts = {oriented_ends(data_, next, false).first, oriented_ends(data_, next, true).first};
    } else {
      starts = {ends_from(data_, next, entries_[next] ? *entries_[next] : from).first};
    }
    double best = INF;
    // No member is unsewn any more by the time of this move, hence the mask 0.
    for (const geom::Pt s : starts) best = std::fmin(best, profile_charge(profile(from, s), 0, data_.trim_len));
    return best;
  }

  // Starts a route at each member that waits for no other. The arrival move is priced with all
  // members unsewn, the first one included, and costs nothing when there is no needle position
  // yet.
  void seed(const std::vector<std::uint32_t>& preds, std::uint32_t all) {
    for (std::size_t r = 0; r < len_; ++r) {
      if (preds[r] != 0) continue;
      for (std::size_t o = 0; o < DIRECTIONS; ++o) {
        const double c =
            run_.entry ? profile_charge(profile(*run_.entry, ends_[r][o].first), all, data_.trim_len) : 0.0;
        table_[cell_index(1u << r, r, o)] = {c + data_.inner[run_.members[r]][o], std::nullopt};
      }
    }
  }

  void fill(const std::vector<std::uint32_t>& preds) {
    const std::uint32_t all = (1u << len_) - 1;
    // Every step profile, made once before the table is filled.
    std::vector<MoveProfile> steps(len_ * DIRECTIONS * len_ * DIRECTIONS);
    const auto step_index = [&](std::size_t r, std::size_t o, std::size_t r2, std::size_t o2) {
      return ((r * DIRECTIONS + o) * len_ + r2) * DIRECTIONS + o2;
    };
    for (std::size_t r = 0; r < len_; ++r) {
      for (std::size_t o = 0; o < DIRECTIONS; ++o) {
        for (std::size_t r2 = 0; r2 < len_; ++r2) {
          if (r2 == r) continue;
          for (std::size_t o2 = 0; o2 < DIRECTIONS; ++o2) {
            steps[step_index(r, o, r2, o2)] = profile(ends_[r][o].second, ends_[r2][o2].first);
          }
        }
      }
    }
    // Adding a member always gives a larger mask, so going upwards means a state is final before
    // it is extended.
    for (std::uint32_t mask = 1; mask <= all; ++mask) {
      for (std::size_t r = 0; r < len_; ++r) {
        if (!(mask & (1u << r))) continue;
        for (std::size_t o = 0; o < DIRECTIONS; ++o) {
          const double here = table_[cell_index(mask, r, o)].charge;
          if (!std::isfinite(here)) continue;
          // Includes the member about to be sewn, because the travel to it is laid down first and
          // may be hidden under it.
          const std::uint32_t unsewn = all & ~mask;
          for (std::size_t r2 = 0; r2 < len_; ++r2) {
            // Skips members already sewn or still waiting: with preds 0b101 and mask 0b001, bit
            // 0b100 is left over.
            if ((mask & (1u << r2)) || (preds[r2] & ~mask) != 0) continue;
            const std::uint32_t next_mask = mask | (1u << r2);
            for (std::size_t o2 = 0; o2 < DIRECTIONS; ++o2) {
              const double c = here + profile_charge(steps[step_index(r, o, r2, o2)], unsewn, data_.trim_len) +
                               data_.inner[run_.members[r2]][o2];
              Cell& to = table_[cell_index(next_mask, r2, o2)];
              // A new route must win by more than GAIN, so near ties keep the route found earlier.
              if (c < to.charge - GAIN) to = {c, cell_index(mask, r, o)};
            }
          }
        }
      }
    }
  }

  // Adds the exit charge, which the table lacks, to each complete state. None is finite when the
  // members' waits form a circle, and the run then has no order.
  std::optional<RunChoice> pick(std::uint32_t all) const {
    std::optional<std::size_t> best;
    double best_sum = INF;
    for (std::size_t r = 0; r < len_; ++r) {
      for (std::size_t o = 0; o < DIRECTIONS; ++o) {
        const double c = table_[cell_index(all, r, o)].charge;
        if (!std::isfinite(c)) continue;
        const double sum = c + exit_charge(r, o);
        if (!best || sum < best_sum) {
          best = cell_index(all, r, o);
          best_sum = sum;
        }
      }
    }
    if (!best) return std::nullopt;
    RunChoice choice;
    // The back links lead from the last member to the first, hence the reversal afterwards.
    for (std::optional<std::size_t> at = best; at; at = table_[*at].back) {
      choice.order.emplace_back((*at / DIRECTIONS) % len_, *at % DIRECTIONS);
    }
    std::reverse(choice.order.begin(), choice.order.end());
    choice.charge = best_sum;
    return choice;
  }

 public:

  const Data& data_;
  const std::vector<std::size_t>& sequence_;
  const std::vector<std::size_t>& pos_;
  const std::vector<std::optional<geom::Pt>>& entries_;
  Run run_;
  // Must be declared after run_, from which it is initialised.
  std::size_t len_;
  std::vector<std::array<Ends, DIRECTIONS>> ends_;  // per member and direction
  std::vector<Cell> table_;
};

bool may_join(const Data& data, std::size_t k, bool columns_in_runs) {
  return data.reversible[k] && (data.is_path(k) || columns_in_runs);
}

// Writes the chosen order into the sequence and sets each member's forced
// entry where its start differs from the one the planner would pick.
void apply(const Data& data, const Run& run, const std::vector<std::pair<std::size_t, std::size_t>>& order,
           std::vector<std::size_t>& sequence, std::vector<std::optional<geom::Pt>>& entries) {
  std::optional<geom::Pt> needle = run.entry;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto [r, o] = order[i];
    const std::size_t k = run.members[r];
    sequence[run.p + i] = k;
    const auto [start, end] = oriented_ends(data, k, o == 1);
    const geom::Pt natural = ends_from(data, k, needle).first;
    // Also clears an entry left from the former order when the planner would now pick the wanted
    // start by itself.
    entries[k] = start.dist(natural) > SAME_POINT ? std::optional<geom::Pt>(start) : std::nullopt;
    needle = end;
  }
}

}  // namespace

// The run at positions p … p + len − 1, with the needle replayed from the start.
Run run_at(const Data& data, const std::vector<std::size_t>& sequence,
           const std::vector<std::optional<geom::Pt>>& entries, std::size_t p, std::size_t len) {
  Run run{.p = p, .members = {}, .colour = data.colour(sequence[p]), .entry = std::nullopt};
  for (std::size_t i = 0; i < len; ++i) run.members.push_back(sequence[p + i]);
  for (std::size_t q = 0; q < p; ++q) {
    const std::size_t k = sequence[q];
    // A forced entry takes precedence over the needle's position.
    run.entry = ends_from(data, k, entries[k] ? entries[k] : run.entry).second;
  }
  return run;
}

MoveProfile move_profile(const Data& data, const std::vector<std::size_t>& sequence, std::size_t p, std::size_t len,
                         geom::Pt x, geom::Pt y) {
  // Blank entries will do: they affect only the needle position and the exit charge, and profile()
  // reads neither.
  const std::vector<std::optional<geom::Pt>> entries(data.size());
  const std::vector<std::size_t> pos = positions(sequence, data.size());
  return RunSolver(data, sequence, pos, entries, run_at(data, sequence, entries, p, len)).profile(x, y);
}

std::optional<RunChoice> best_run_order(const Data& data, const std::vector<std::size_t>& sequence,
                                        const std::vector<std::optional<geom::Pt>>& entries, std::size_t p,
                                        std::size_t len) {
  const std::vector<std::size_t> pos = positions(sequence, data.size());
  return RunSolver(data, sequence, pos, entries, run_at(data, sequence, entries, p, len)).solve();
}

// Samples under something sewn later count nothing, those over sewn objects SEWN_WEIGHT, bare ones
// 1. Of four samples, one bare, one over an earlier object and two under unsewn members, the
// visible length is L * (1 + SEWN_WEIGHT) / 4.
double profile_charge(const MoveProfile& profile, std::uint32_t unsewn, double trim_len) {
  const double L = profile.length;
  if (L < NEAR) return L;
  if (L > trim_len) return profile.samples.empty() ? TRIM_CHARGE : L;
  double weights = 0.0;
  for (const MoveProfile::Sample& s : profile.samples) {
    if (s.under == Under::SewnAfter || (s.members & unsewn) != 0) continue;
    weights += ((s.members & ~unsewn) != 0 || s.under == Under::SewnBefore) ? SEWN_WEIGHT : 1.0;
  }
  const double vis = profile.samples.empty() ? L : L * weights / static_cast<double>(profile.samples.size());
  return vis > VISIBLE_LIMIT ? TRIM_CHARGE : travel_charge(L, vis);
}

void reorder_runs(const Data& data, std::vector<std::size_t>& sequence, std::vector<std::optional<geom::Pt>>& entries,
                  bool columns_in_runs) {
  const std::vector<std::size_t> pos = positions(sequence, data.size());
  std::optional<geom::Pt> needle;  // end of the sequence replayed so far
  std::size_t replayed = 0;
  // Resumes where it last stopped, so a whole pass replays each position at most once. It must not
  // run past a run that is yet to be re-ordered.
  const auto replay_to = [&](std::size_t p) {
    for (; replayed < p; ++replayed) {
      const std::size_t k = sequence[replayed];
      needle = ends_from(data, k, entries[k] ? entries[k] : needle).second;
    }
  };
  std::size_t p = 0;
  while (p < sequence.size()) {
    const std::size_t k = sequence[p];
    if (!may_join(data, k, columns_in_runs)) {
      ++p;
      continue;
    }
    Run run{.p = p, .members = {k}, .colour = data.colour(k), .entry = std::nullopt};
    while (p + run.members.size() < sequence.size()) {
      const std::size_t j = sequence[p + run.members.size()];
      if (!may_join(data, j, columns_in_runs) || data.colour(j) != run.colour || data.region(j) != data.region(k)) {
        break;
      }
      run.members.push_back(j);
    }
    const std::size_t len = run.members.size();
    // A longer stretch is left whole in its present order, not split.
    if (len >= MIN_RUN && len <= MAX_RUN) {
      replay_to(p);
      run.entry = needle;
      RunSolver solver(data, sequence, pos, entries, run);
      // Without an allowed order the run and its entries stay as they are.
      if (const auto choice = solver.solve()) apply(data, run, choice->order, sequence, entries);
    }
    p += len;
  }
}

}  // namespace autodigitize::order
