#pragma once
// JSON form of every design record: writers for both layouts and readers from
// a parsed value. Files read directly from text (the production library, the
// stitch-font letter files) parse with json::parse and reject_duplicates set,
// then use the readers here.
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "design/project/json_writer.hpp"

namespace design::project::json {

using Value = nlohmann::json;

// ---- Writers (the writer is positioned at a value) ----
void write_pt(Writer& w, geom::Pt p);
void write_pts(Writer& w, const std::vector<geom::Pt>& pts);
void write_pt_lists(Writer& w, const std::vector<std::vector<geom::Pt>>& lists);
void write_node(Writer& w, const geometry::Node& n);
void write_nodes(Writer& w, const geometry::Nodes& nodes);
void write_spec(Writer& w, const shapes::ShapeSpec& s);
void write_style(Writer& w, params::Style s);
void write_params(Writer& w, const params::Params& p);
void write_seq(Writer& w, const params::Seq& s);
void write_sewing(Writer& w, const params::Sewing& s);
void write_shape(Writer& w, const Shape& s);
void write_manual(Writer& w, const std::vector<ManualStitch>& stitches);
void write_thread(Writer& w, const Thread& t);
void write_hoop(Writer& w, const Hoop& h);
void write_hoops(Writer& w, const std::vector<Hoop>& hoops);
void write_backdrop(Writer& w, const Backdrop& b);
void write_production(Writer& w, const Production& p);
void write_object(Writer& w, const EmbObject& o);
void write_design(Writer& w, const Design& d);

// ---- Readers from a parsed value: the record, or the reader's error ----
std::expected<geom::Pt, std::string> pt_from(const Value& v);
std::expected<std::vector<geom::Pt>, std::string> pts_from(const Value& v);
std::expected<std::vector<std::vector<geom::Pt>>, std::string> pt_lists_from(const Value& v);
std::expected<shapes::ShapeSpec, std::string> spec_from(const Value& v);
std::expected<params::Style, std::string> style_from(const Value& v);
std::expected<params::Params, std::string> params_from(const Value& v);
std::expected<std::vector<Hoop>, std::string> hoops_from(const Value& v);
std::expected<Design, std::string> design_from(const Value& v);

// Variant names, in discriminant order.
std::string_view style_name(params::Style s);
std::string_view hoop_shape_name(HoopShape s);

}  // namespace design::project::json
