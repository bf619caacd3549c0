#pragma once
// Reading clip, controller and skeleton files (JSON). Every function throws
// AnimationFileError naming the file and the place in it when the file cannot be used:
// a missing or unknown field, a value of the wrong kind, a reference to nothing.
//
// The same readers back the asset loaders, so Assets::load<AnimationClip>("animation/x.clip.json"),
// Assets::load<AnimatorController>(...) and Assets::load<Skeleton>(...) work by content name.
// Clips named inside a controller are content names too.
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/Skeleton.h"
#include <memory>
#include <string>
#include <string_view>

namespace zz {

std::shared_ptr<AnimationClip> parseClip(std::string_view text, const std::string& file);
std::shared_ptr<AnimatorController> parseController(std::string_view text, const std::string& file);
std::shared_ptr<Skeleton> parseSkeleton(std::string_view text, const std::string& file);

// By content name (relative to content/) or absolute path.
std::shared_ptr<AnimationClip> readClipFile(const std::string& name);
std::shared_ptr<AnimatorController> readControllerFile(const std::string& name);
std::shared_ptr<Skeleton> readSkeletonFile(const std::string& name);

}  // namespace zz
