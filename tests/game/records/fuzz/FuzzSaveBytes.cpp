/*
 * Sends one input through reading, writing, reading and writing again, and returns the first
 * broken rule as text.
 */
#include "FuzzSaveBytes.h"

#include <span>
#include <vector>

#include "game/records/SaveReader.h"
#include "game/records/SaveWriter.h"

namespace hf::test {

std::string CheckSaveBytes(const uint8_t* data, size_t size) {
  Result<SaveRecord> read = ReadSave(std::span<const uint8_t>(data, size));
  // Refusing the input is a good outcome, as long as the error begins with the offset.
  if (!read) {
    if (read.error().rfind("at byte ", 0) != 0) return "error without an offset: " + read.error();
    return {};
  }
  auto write = [](const SaveRecord& r) {
    return r.kind == SaveRecord::EKind::GameData ? WriteSave(r.gameData) : WriteSave(r.adsData);
  };
  // The first writing is the yardstick, not the input, whose bytes may differ from the writer's
  // for the same record.
  const std::vector<uint8_t> written = write(read.value());
  Result<SaveRecord> again = ReadSave(written);
  if (!again) return "what was written cannot be read back: " + again.error();
  if (again.value().kind != read.value().kind) return "the record changed its kind when written back";
  const std::vector<uint8_t> rewritten = write(again.value());
  if (rewritten != written) return "writing the record read back gives other bytes";
  return {};
}

}  // namespace hf::test
