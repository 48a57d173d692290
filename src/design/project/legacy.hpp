#pragma once
// Version-1 design documents (no wrapper, one parameter record per object,
// underlay switches): their records, read from a parsed value, and the
// migration into the current design model.
#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "design/design.hpp"

namespace design::legacy {

enum class V1FillPattern : std::uint8_t { Tatami = 0, Satin = 1 };
enum class V1TextStyle : std::uint8_t { Fill = 0, Outline = 1 };

struct V1Underlay {
  bool edge_run = false;
  bool center_walk = false;
  bool zigzag = false;
  bool tatami = false;
  double inset = 0.0;
  double spacing = 0.0;
};

struct V1Params {
  double stitch_len = 0.0;
  double spacing = 0.0;
  double angle = 0.0;
  double pull_comp = 0.0;
  std::uint8_t passes = 0;
  V1FillPattern fill_pattern = V1FillPattern::Tatami;
  double max_satin = 0.0;
  V1Underlay underlay;
};

struct V1Run {
  std::vector<geom::Pt> pts;
  bool closed = false;
};
struct V1Satin {
  std::vector<geom::Pt> pts;
  double width = 0.0;
};
struct V1Fill {
  std::vector<std::vector<geom::Pt>> rings;
};
struct V1Text {
  std::string text;
  geom::Pt origin;
  double height = 0.0;
  double letter_spacing = 0.0;
  double rotation = 0.0;
  std::optional<std::string> font;
  V1TextStyle style = V1TextStyle::Fill;
};
struct V1Stitches {
  std::vector<std::vector<geom::Pt>> runs;
};
using V1Shape = std::variant<V1Run, V1Satin, V1Fill, V1Text, V1Stitches>;

struct V1Object {
  std::uint64_t id = 0;
  std::string name;
  V1Shape shape;
  V1Params params;
  std::uint64_t color = 0;
  bool visible = true;
  std::vector<bool> curves;  // per-point smooth flags
  std::optional<shapes::ShapeSpec> spec;
};

struct V1Thread {
  std::string name;
  Rgb rgb{0, 0, 0};
  std::string code;
  std::uint8_t needle = 0;
};

struct V1Design {
  std::string name;
  std::vector<V1Object> objects;
  std::vector<V1Thread> threads;
  Hoop hoop;
  std::optional<Backdrop> backdrop;
  Rgb fabric{233, 230, 223};
  std::uint64_t next_id = 0;
};

// Reads the whole parsed document as version 1; the error is the reader's.
std::expected<V1Design, std::string> read_v1(const nlohmann::json& v);

Design migrate(V1Design v1);
EmbObject migrate_object(V1Object v1);

}  // namespace design::legacy
