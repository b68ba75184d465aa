// hornfall-save: inspect, check and build the game's save files (the game record file
// zebv1.dat and the ad counter file ads.dat).
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "SaveJson.h"
#include "game/records/SaveReader.h"
#include "game/records/SaveWriter.h"
#include "platform/core/AppPaths.h"

namespace {

// The exit statuses and command forms promised here are produced by hand in the functions below,
// so a change to either side has to be made in both.
constexpr const char* kUsage = R"(usage: hornfall-save COMMAND ...

Inspect, check and build Hornfall save files: the game record file (zebv1.dat) and the ad
counter file (ads.dat), both in the game's data folder (~/.local/share/hornfall by default).

commands:
  dump FILE         print the file's record as JSON: every member in the record's order, the
                    unit list's capacity and change count, the counter map's table size and
                    change count. Exit 0, or 1 with the first problem if the file cannot be read.
  check FILE        exit 0 and print "ok" with what the file holds, or exit 1 and print the
                    first problem and the byte offset where it is.
  build JSON OUT    write the save file described by JSON (as dump prints it) to OUT, replacing
                    OUT whole. Members left out take the new-game defaults. "-" reads stdin.
  --help            print this text.

Enumerations may be given by name ("CrowdSword") or by number; floats that are not finite as
"NaN", "Infinity" or "-Infinity". A dump built back gives the same bytes as the game writes.
Exit status: 0 success, 1 unreadable or invalid input, 2 wrong usage.
)";

// Gives back the exit status for wrong usage, so Run can return the call directly. The text goes
// to stderr, while a requested --help prints the same text to stdout and exits 0.
int Usage(const std::string& problem) {
  std::cerr << "hornfall-save: " << problem << "\n\n" << kUsage;
  return 2;
}

/// The file's record; every message names the file.
hf::Result<hf::SaveRecord> ReadFile(const std::string& path) {
  hf::Result<std::vector<uint8_t>> bytes = hf::ReadWholeFile(path);
  // Passed on without a prefix, unlike the decoding error below, so this path relies on
  // ReadWholeFile to put the file name in its message.
  if (!bytes) return hf::Error{bytes.error()};
  hf::Result<hf::SaveRecord> record = hf::ReadSave(bytes.value());
  if (!record) return hf::Error{path + ": " + record.error()};
  return record;
}

// Errors go to stderr so that stdout carries nothing but JSON and can be redirected to a file or
// piped into "build -".
int Dump(const std::string& path) {
  hf::Result<hf::SaveRecord> record = ReadFile(path);
  if (!record) {
    std::cerr << record.error() << "\n";
    return 1;
  }
  std::cout << hf::SaveToJson(record.value()).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << "\n";
  return 0;
}

// The verdict is this command's output, so a problem is printed to stdout too, and the exit status
// tells the two outcomes apart.
int Check(const std::string& path) {
  hf::Result<hf::SaveRecord> record = ReadFile(path);
  if (!record) {
    std::cout << record.error() << "\n";
    return 1;
  }
  const hf::SaveRecord& r = record.value();
  // Any kind other than GameData is reported as ad counters; a further kind would need its own
  // branch here and in Build.
  if (r.kind == hf::SaveRecord::EKind::GameData)
    std::cout << path << ": ok, a game record with " << r.gameData.combatUnitDatas.size() << " saved units\n";
  else
    std::cout << path << ": ok, an ad counter record with " << r.adsData.dicAds.size() << " counters\n";
  return 0;
}

// OUT is not touched until the JSON has parsed and converted, so bad input leaves an existing file
// as it was.
int Build(const std::string& jsonPath, const std::string& outPath) {
  std::string text;
  if (jsonPath == "-") {
    // Empty stdin leaves text empty, which then fails to parse and exits 1.
    std::stringstream in;
    in << std::cin.rdbuf();
    text = in.str();
  } else {
    hf::Result<std::vector<uint8_t>> bytes = hf::ReadWholeFile(jsonPath);
    if (!bytes) {
      std::cerr << bytes.error() << "\n";
      return 1;
    }
    text.assign(bytes.value().begin(), bytes.value().end());
  }
  // The false turns off parse exceptions: a syntax error comes back as a discarded value, so the
  // message can name the input instead of reaching the guard in main.
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    std::cerr << jsonPath << ": not valid JSON\n";
    return 1;
  }
  hf::Result<hf::SaveRecord> record = hf::SaveFromJson(json);
  if (!record) {
    std::cerr << jsonPath << ": " << record.error() << "\n";
    return 1;
  }
  const hf::SaveRecord& r = record.value();
  // The kind picks the WriteSave overload, and the record's other half is ignored.
  const std::vector<uint8_t> bytes =
      r.kind == hf::SaveRecord::EKind::GameData ? hf::WriteSave(r.gameData) : hf::WriteSave(r.adsData);
  hf::Status written = hf::WriteFileAtomic(outPath, bytes);
  if (!written) {
    std::cerr << outPath << ": " << written.error() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// The argc checks count the program name, so "dump FILE" is 3 and "build JSON OUT" is 4.
int Run(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "dump" || command == "check") {
    if (argc != 3) return Usage(std::string(command) + " takes one FILE");
    return command == "dump" ? Dump(argv[2]) : Check(argv[2]);
  }
  if (command == "build") {
    if (argc != 4) return Usage("build takes JSON and OUT");
    return Build(argv[2], argv[3]);
  }
  return Usage("unknown command \"" + std::string(command) + "\"");
}

/// The top-level guard: anything unexpected ends in one message and exit code 1, never an abort.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Both handlers fall through to the final return, so an exception exits with 1, like
    // unreadable input.
    std::cerr << "hornfall-save: stopped by an unexpected error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "hornfall-save: stopped by an unexpected error\n";
  }
  return 1;
}
