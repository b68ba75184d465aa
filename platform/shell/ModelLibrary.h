// The models that the content's model descriptions name, built once in code with MeshBuilder.
//
// A model is one mesh whose vertices carry the joint they hang on (see Rig.h), so every unit of a
// model and colouring is one instanced draw. Kinds: the people (spearman, infantry, archer, king,
// commander) in their race's style, the props (coin, helmet, arrow) and the blob shadow.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/core/ModelDesc.h"
#include "platform/shell/MeshBuilder.h"

namespace hf {

class ModelLibrary {
 public:
  /// Key of the model a description asks for (kind, style and colours), and of its coarse version for
  /// seeing from afar.
  static std::string KeyOf(const ModelDesc& desc, bool far = false);
  /// The mesh for `desc`, built on first use. An unknown kind gets a plain marker post.
  const MeshData& Get(const ModelDesc& desc, bool far = false);
  /// True for the kinds that stand on the ground and get a shadow and a pose.
  static bool IsPerson(const std::string& kind);
  /// True for the pick-ups, drawn part lit by their own glint so they shine from any side.
  static bool Glows(const std::string& kind);
  /// A soft dark disc lying on the ground (alpha fades to the rim) inside a thin ring the side's colour
  /// tints; without `blob` the ring alone (for those the sun's shadow map covers).
  static MeshData BlobShadow(bool blob = true);

  static MeshData Build(const ModelDesc& desc, bool far = false);

 private:
  std::map<std::string, std::unique_ptr<MeshData>> mModels;
};

}  // namespace hf
