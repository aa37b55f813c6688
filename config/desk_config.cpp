#include "desk_config.hpp"

#include "code_page.hpp"
#include "printer_address.hpp"

#include <filesystem>

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The text as typed, less its control characters: a printer's name goes to
// CUPS in UTF-8 (and to Windows as UTF-16), never through the code page.
std::string withoutControls(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) out += c;
  }
  return out;
}

// Whether a connection string carries a password: password=... in the
// keyword form, or postgresql://user:secret@host in a URI.
bool holdsPassword(std::string_view value) {
  if (value.find("password") != std::string_view::npos) return true;
  const auto scheme = value.find("://");
  if (scheme == std::string_view::npos) return false;
  const std::string_view rest = value.substr(scheme + 3);
  const auto at = rest.find('@');
  const auto slash = rest.find('/');
  return at != std::string_view::npos && (slash == std::string_view::npos || at < slash) &&
         rest.substr(0, at).find(':') != std::string_view::npos;
}

}  // namespace

DeskConfig parseDeskConfig(std::string_view text, bool othersMayRead) {
  DeskConfig config;
  // Notepad's byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    // A line ends at LF, CR LF or a lone CR.
    const auto end = text.find_first_of("\r\n");
    const std::string_view line = trimmed(text.substr(0, end));
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n') {
      ++next;
    }
    text.remove_prefix(next);
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const auto equals = line.find('=');
    const std::string_view name = trimmed(line.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(equals + 1));
    if (equals != std::string_view::npos && name == "printer") {
      config.printer = withoutControls(value);
      const std::string problem = printerAddressProblem(config.printer);
      if (!problem.empty()) {
        config.problems.push_back("morvalis.conf linje " + std::to_string(number) + ": " + problem);
        config.printer.clear();
      }
    } else if (equals != std::string_view::npos && name == "klinik") {
      config.clinic = codePageText(value);
    } else if (equals != std::string_view::npos &&
               (name == "tast voksen" || name == "tast barn" || name == "tast slut")) {
      // One printable character, or ctrl+ and a letter for the end.
      int code = -1;
      if (name != "tast slut" && value.size() == 1 && value[0] > ' ' && value[0] < 0x7F) code = value[0];
      if (name == "tast slut" && value.size() == 6 && (value.substr(0, 5) == "ctrl+" || value.substr(0, 5) == "Ctrl+")) {
        const char letter = static_cast<char>(value[5] | 0x20);
        if (letter >= 'a' && letter <= 'z') code = letter - 'a' + 1;
      }
      if (code < 0) {
        config.problems.push_back("morvalis.conf linje " + std::to_string(number) + ": " + std::string(name) +
                                  (name == "tast slut" ? " skal vaere ctrl+ og et bogstav" : " skal vaere et tegn"));
      } else {
        (name == "tast voksen" ? config.keyAdult : name == "tast barn" ? config.keyChild : config.keyEnd) = code;
      }
    } else if (equals != std::string_view::npos && name == "kald ikke moedte foerst" &&
               (value == "ja" || value == "nej")) {
      config.notMetFirst = value == "ja";
    } else if (equals != std::string_view::npos && name == "database") {
      config.database = withoutControls(value);
      if (config.database.empty()) {
        config.problems.push_back("morvalis.conf linje " + std::to_string(number) + ": database er tom");
      } else if (holdsPassword(config.database) && othersMayRead) {
        config.refusal = "morvalis.conf line " + std::to_string(number) +
                         ": a password in a file others may read; put it in libpq's password file "
#ifdef _WIN32
                         "(%APPDATA%\\postgresql\\pgpass.conf)";
#else
                         "(~/.pgpass, mode 600) or make morvalis.conf 600";
#endif
        config.database.clear();
      }
    } else {
      config.problems.push_back("morvalis.conf linje " + std::to_string(number) +
                                " forstaas ikke");
    }
  }
  return config;
}

DeskConfig readDeskConfig(FileSystem& files, const std::string& path) {
  std::string text, error;
  switch (readWholeFile(files, path, text, error)) {
    case ReadOutcome::Missing:
      return {};
    case ReadOutcome::Failed: {
      DeskConfig config;
      config.problems.push_back("morvalis.conf kan ikke laeses");
      return config;
    }
    case ReadOutcome::Read:
      break;
  }
  bool othersMayRead = true;
#ifndef _WIN32
  std::error_code error2;
  const auto status = std::filesystem::status(files.contentPath(path), error2);
  if (!error2) {
    using std::filesystem::perms;
    othersMayRead = (status.permissions() & (perms::group_read | perms::others_read)) != perms::none;
  }
#endif
  return parseDeskConfig(text, othersMayRead);
}
