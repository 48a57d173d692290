#include "autodigitize/mod/order_passes.hpp"

#include <algorithm>
#include <cmath>

#include "autodigitize/mod/order_runs.hpp"
#include "autodigitize/mod/order_search.hpp"

namespace autodigitize {
namespace order {
namespace {

// Whether `k` is reachable from `from` through touching objects that all
// lie at positions i onward of the sequence, before its colour first changes.
bool reached_through_touching(const Data& data, const std::vector<std::size_t>& sequence, std::size_t i,
                              std::size_t from, std::size_t k) {
  const std::size_t colour = data.colour(from);
  std::vector<char> in_reach(data.size(), 0);  // the stretch U
  for (std::size_t q = i; q < sequence.size() && data.colour(sequence[q]) == colour; ++q) in_reach[sequence[q]] = 1;
  std::vector<char> seen(data.size(), 0);
  std::vector<std::size_t> stack{from};
  seen[from] = 1;
  while (!stack.empty()) {
    const std::size_t j = stack.back();
    stack.pop_back();
    for (const std::size_t t : data.touching[j]) {
      if (!in_reach[t] || seen[t]) continue;
      if (t == k) return true;
      seen[t] = 1;
      stack.push_back(t);
    }
  }
  return false;
}

}  // namespace

bool same_result(const Result& a, const Result& b) {
  if (a.sequence != b.sequence || a.entries.size() != b.entries.size()) return false;
  for (std::size_t k = 0; k < a.entries.size(); ++k) {
    if (a.entries[k].has_value() != b.entries[k].has_value()) return false;
  }
  return true;
}

Candidate candidate_of(const Data& data, const Result& result) {
  Candidate out;
  out.reserve(result.sequence.size());
  for (std::size_t i = 0; i < result.sequence.size(); ++i) {
    const std::size_t k = result.sequence[i];
    if (i > 0 && reached_through_touching(data, result.sequence, i, result.sequence[i - 1], k)) {
      out.back().seq.branch = true;
    }
    out.push_back(data.made[k].object);
    if (result.entries[k]) out.back().seq.entry = result.entries[k];
  }
  return out;
}

}  // namespace order

std::size_t candidate_cap(std::size_t objects) {
  const std::size_t passes = 2 * SEARCH_PASSES.size();
  const double n = static_cast<double>(objects);
  const double fit = std::floor(CANDIDATE_WORK / std::max(n * n, 1.0));
  return fit >= static_cast<double>(passes) ? passes : std::max<std::size_t>(static_cast<std::size_t>(fit), 1);
}

std::optional<std::vector<Candidate>> group_by_thread(std::vector<Made> made, const Progress& progress,
                                                      double trim_len) {
  const std::optional<order::Data> prepared = order::prepare(std::move(made), trim_len, progress);
  if (!prepared) return std::nullopt;
  const order::Data& data = *prepared;
  const std::size_t cap = candidate_cap(data.size());
  std::vector<order::Result> results;
  order::MoveMemo memo;  // the passes ask about many of the same moves
  for (const bool weigh_travel : {false, true}) {
    for (const SearchPass& pass : SEARCH_PASSES) {
      if (results.size() == cap) break;
      const order::SearchSettings settings{pass.width, pass.flip_columns, weigh_travel};
      auto found = order::search(data, settings, progress, memo);
      if (!found) return std::nullopt;
      order::Result r{std::move(found->sequence), std::move(found->entries)};
      order::reorder_runs(data, r.sequence, r.entries, pass.columns_in_runs);
      const auto same = [&](const order::Result& o) { return order::same_result(o, r); };
      if (std::none_of(results.begin(), results.end(), same)) results.push_back(std::move(r));
    }
  }
  std::vector<Candidate> candidates;
  candidates.reserve(results.size());
  for (const order::Result& r : results) candidates.push_back(order::candidate_of(data, r));
  return candidates;
}

}  // namespace autodigitize
