#pragma once
// Record readers that throw ReadError (see json_reader.hpp); the public
// readers in records.hpp wrap them with run().
#include "design/project/json_reader.hpp"

namespace design::project::json {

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
