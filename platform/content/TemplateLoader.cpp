/*
 * Turns one template source, a file or a text, into loaded templates. Each entry point fills a
 * fresh ContentLoader with it, and Finish then checks, builds and commits, in that order.
 */
#include "platform/content/TemplateLoader.h"

namespace hf {
namespace {

Result<LoadedContent> Finish(ContentLoader& loader, Status added) {
  if (!added) return Error{added.error()};
  if (Status s = loader.RequireTemplatesOnly(); !s) return Error{s.error()};
  // Rollback is called just on this path: the two exits above leave before Build has run.
  if (Status s = loader.Build(); !s) {
    loader.Rollback();
    return Error{s.error()};
  }
  return loader.Commit();
}

}  // namespace

Result<LoadedContent> LoadTemplates(Scene& scene, const std::filesystem::path& file, const ContentLoadOptions& options) {
  ContentLoader loader(scene, options);
  const Status added = loader.AddFile(file);
  return Finish(loader, added);
}

Result<LoadedContent> LoadTemplatesText(Scene& scene, std::string_view json, std::string sourceName,
                                        const ContentLoadOptions& options, const std::filesystem::path& baseDir) {
  ContentLoader loader(scene, options);
  const Status added = loader.AddText(json, std::move(sourceName), baseDir);
  return Finish(loader, added);
}

}  // namespace hf
