#pragma once
// Record readers that throw ReadError (see json_reader.hpp); the public
// readers in records.hpp wrap them with run().
#include "design/project/json_events.hpp"
#include "design/project/json_reader.hpp"

namespace design::project::json {

// One reader per record for both sources: V is a parsed value (const Value)
// or a cursor over the text (events::Cursor); each file instantiates its
// readers for both.
namespace records {

template <class V> geom::Pt read_pt(V& v);
template <class V> std::optional<geom::Pt> read_opt_pt(V& v);
template <class V> std::vector<geom::Pt> read_pts(V& v);
template <class V> geometry::Node read_node(V& v);
template <class V> geometry::Nodes read_nodes(V& v);
template <class V> shapes::ShapeSpec read_spec(V& v);
template <class V> params::Style read_style(V& v);
template <class V> params::Params read_params(V& v);
template <class V> params::Seq read_seq(V& v);
template <class V> params::Sewing read_sewing(V& v);
template <class V> Shape read_shape(V& v);
template <class V> std::vector<ManualStitch> read_manual(V& v);
template <class V> Thread read_thread(V& v);
template <class V> Hoop read_hoop(V& v);
template <class V> std::optional<Backdrop> read_opt_backdrop(V& v);
template <class V> Production read_production(V& v);
template <class V> EmbObject read_object(V& v);
template <class V> Design read_design(V& v);

}  // namespace records

// Instantiates a record reader for both sources and gives the parsed-value
// form its plain name.
#define VELMORA_RECORD_READER(R, name)                       \
  template R records::name<const Value>(const Value&);       \
  template R records::name<events::Cursor>(events::Cursor&); \
  R name(const Value& v) { return records::name(v); }

geom::Pt read_pt(const Value& v);
std::optional<geom::Pt> read_opt_pt(const Value& v);
std::vector<geom::Pt> read_pts(const Value& v);
geometry::Node read_node(const Value& v);
geometry::Nodes read_nodes(const Value& v);
shapes::ShapeSpec read_spec(const Value& v);
params::Style read_style(const Value& v);
params::Params read_params(const Value& v);
params::Seq read_seq(const Value& v);
params::Sewing read_sewing(const Value& v);
Shape read_shape(const Value& v);
std::vector<ManualStitch> read_manual(const Value& v);
Thread read_thread(const Value& v);
Hoop read_hoop(const Value& v);
std::optional<Backdrop> read_opt_backdrop(const Value& v);
Production read_production(const Value& v);
EmbObject read_object(const Value& v);
Design read_design(const Value& v);

}  // namespace design::project::json
