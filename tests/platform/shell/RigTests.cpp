// The models and poses the unit templates name: every clip a template plays shows as motion of its own,
// and every template has a look of its own (shape and colours), coarse from afar.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "game/director/GameSceneBuilder.h"
#include "platform/core/ModelDesc.h"
#include "platform/shell/ModelLibrary.h"
#include "platform/shell/Rig.h"

namespace hf {
namespace {

struct Template {
  std::string name;
  std::vector<std::string> clips;
  ModelDesc model;
};

Colour ColourOf(const nlohmann::json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), 1}; }

/// The unit templates as content gives them: their clips and their model descriptions.
std::vector<Template> UnitTemplates() {
  std::ifstream in(ContentPath("templates/units.json"));
  const nlohmann::json file = nlohmann::json::parse(in);
  std::vector<Template> out;
  for (const nlohmann::json& t : file.at("templates")) {
    const nlohmann::json& c = t.at("components");
    if (!c.contains("Model") || !c.contains("AnimationPlayer")) continue;
    Template tpl;
    tpl.name = t.at("name").get<std::string>();
    for (const nlohmann::json& clip : c.at("AnimationPlayer").at("clips")) tpl.clips.push_back(clip.at("name").get<std::string>());
    const nlohmann::json& m = c.at("Model");
    tpl.model.kind = m.at("kind").get<std::string>();
    tpl.model.style = m.value("style", "");
    if (m.contains("body")) tpl.model.body = ColourOf(m.at("body"));
    if (m.contains("trim")) tpl.model.trim = ColourOf(m.at("trim"));
    if (m.contains("skin")) tpl.model.skin = ColourOf(m.at("skin"));
    if (m.contains("metal")) tpl.model.metal = ColourOf(m.at("metal"));
    out.push_back(tpl);
  }
  return out;
}

/// How far the joints' origins lie apart between two poses, the farthest one [m].
float Apart(const JointMatrices& a, const JointMatrices& b) {
  float most = 0;
  for (int j = 0; j < kJointCount - 1; ++j) {  // the props' spin joint is not a person's
    most = std::max(most, glm::length(glm::vec3(a[size_t(j)] * glm::vec4(0, 0, 0.5f, 1)) -
                                      glm::vec3(b[size_t(j)] * glm::vec4(0, 0, 0.5f, 1))));
  }
  return most;
}

TEST(Rig, EveryClipATemplatePlaysMovesTheBodyAndIsNoneOfTheOthers) {
  const std::vector<Template> templates = UnitTemplates();
  ASSERT_GE(templates.size(), 8u);
  std::set<std::string> clips;
  for (const Template& t : templates) clips.insert(t.clips.begin(), t.clips.end());
  for (const char* expected : {"idle", "run", "attackA", "attackB", "attackF1", "sprint", "flip", "back", "damage",
                               "deathA", "deathB", "sitting", "fire"})
    EXPECT_TRUE(clips.count(expected)) << "no template plays " << expected;
  for (const std::string& clip : clips) {
    // Through the clip (and, for the held poses, through time): it moves.
    float moved = 0;
    const JointMatrices first = PoseFromClip(clip, 0.1f, 0.0f, 0.3f);
    for (float t : {0.3f, 0.5f, 0.7f, 0.9f})
      moved = std::max(moved, Apart(first, PoseFromClip(clip, t, t * 2.0f, 0.3f)));
    EXPECT_GT(moved, 0.02f) << clip << " stands still";
    // Not the fallback of an unknown name, nor any other clip.
    for (const std::string& other : clips) {
      if (other == clip) continue;
      float apart = 0;
      for (float t : {0.2f, 0.5f, 0.8f}) apart = std::max(apart, Apart(PoseFromClip(clip, t, 1, 0.3f), PoseFromClip(other, t, 1, 0.3f)));
      EXPECT_GT(apart, 0.02f) << clip << " looks like " << other;
    }
  }
}

TEST(Models, EachTemplateLooksItsOwnAndARoleReadsByItsWeapon) {
  const std::vector<Template> templates = UnitTemplates();
  std::map<std::string, std::string> seen;  // model key -> template
  for (const Template& t : templates) {
    const std::string key = ModelLibrary::KeyOf(t.model);
    EXPECT_FALSE(seen.count(key)) << t.name << " looks exactly like " << seen[key];
    seen[key] = t.name;
    const MeshData mesh = ModelLibrary::Build(t.model);
    EXPECT_GT(mesh.triangleCount(), 150u) << t.name;
    // The coarse model seen from afar keeps the shape with fewer faces.
    const MeshData far = ModelLibrary::Build(t.model, true);
    EXPECT_LT(far.triangleCount(), mesh.triangleCount()) << t.name;
    EXPECT_GT(far.triangleCount(), mesh.triangleCount() / 4) << t.name;
  }
  // A role reads by its silhouette: the spearman's spear reaches far beyond the infantry's sword.
  auto reach = [&](const std::string& kind) {
    for (const Template& t : templates)
      if (t.model.kind == kind) {
        const MeshData m = ModelLibrary::Build(t.model);
        float most = 0;
        for (const MeshVertex& v : m.vertices) most = std::max(most, std::abs(v.position[2]));
        return most;
      }
    return 0.0f;
  };
  EXPECT_GT(reach("spearman"), reach("infantry") + 1.0f);
}

}  // namespace
}  // namespace hf
