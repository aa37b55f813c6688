// The ticket as the patient reads it, morvalis.conf as an operator writes
// it, and no byte of the file ever reaching the printer as a command.
#include "ticket.hpp"

#include <gtest/gtest.h>

#include <random>

#include "desk_config.hpp"
#include "escpos_reader.hpp"
#include "printer_link.hpp"

namespace {

TEST(Ticket, AsThePatientReadsIt) {
  Ticket t;
  t.clinic = "Klinik \x9D";  // Ø in code page 865
  t.number = 17;
  t.when = "07-12-2026 kl. 08:31";
  t.ahead = 4;
  t.expectedMinutes = 15;
  const Paper paper = readEscPos(ticketBytes(t));
  ASSERT_TRUE(paper.understood) << paper.problem;
  EXPECT_EQ(paper.text(),
            "Klinik \xC3\x98\n\n17\nVoksen\n\n07-12-2026 kl. 08:31\nForan dig: 4\n"
            "Forventet ventetid: ca. 15 min\n\n\n\n");
  EXPECT_EQ(paper.codePage, 5);
  EXPECT_EQ(paper.cuts, 1);
  EXPECT_TRUE(paper.lines[0].bold && paper.lines[0].centred);
  EXPECT_EQ((std::pair{paper.lines[2].width, paper.lines[2].height}), (std::pair{8, 8}));
  EXPECT_EQ(paper.lines[3].height, 2);
  t.category = 2;
  t.clinic.clear();
  t.expectedMinutes.reset();
  EXPECT_EQ(readEscPos(ticketBytes(t)).text(),
            "\n17\nBarn\n\n07-12-2026 kl. 08:31\nForan dig: 4\n\n\n\n");
  // A clinic's line longer than the roll is broken at a blank, never in a word.
  t.clinic = "Blodproevetagningen Klinisk Biokemisk Afdeling Hvidovre Hospital";
  const Paper wrapped = readEscPos(ticketBytes(t));
  EXPECT_EQ(wrapped.lines[0].text, "Blodproevetagningen Klinisk Biokemisk Afdeling");
  EXPECT_EQ(wrapped.lines[1].text, "Hvidovre Hospital");
  t.clinic = std::string(50, 'x');
  EXPECT_EQ(readEscPos(ticketBytes(t)).lines[0].text, std::string(48, 'x'));
}

TEST(DeskConfig, AsAnOperatorWritesIt) {
  const DeskConfig config = parseDeskConfig(
      "# the desk by the door\r\n"
      "printer = 192.0.2.7:9100\n"
      "  klinik=Blodpr\xC3\xB8ver \xC3\x98st \xE2\x82\xAC\x1B@\n"
      "\n"
      "printer\n"
      "farve = blaa\n");
  EXPECT_EQ(config.printer, "192.0.2.7:9100");
  EXPECT_EQ(config.clinic, "Blodpr\x9Bver \x9Dst ?@") << "code page 865; ESC dropped; no euro";
  EXPECT_EQ(config.problems, (std::vector<std::string>{"morvalis.conf linje 5 forstaas ikke",
                                                       "morvalis.conf linje 6 forstaas ikke"}));
  EXPECT_TRUE(parseDeskConfig("").printer.empty());
}

// Saved by Notepad (a byte order mark), by an old Mac editor (CR alone),
// naming a queue with a Danish letter (kept UTF-8 for CUPS, not the code
// page), and printers that cannot be one, said at start.
TEST(DeskConfig, AsFilesAreSaved) {
  const DeskConfig bom = parseDeskConfig("\xEF\xBB\xBFprinter = cups:skranke-\xC3\xB8\rklinik = A\r\rx\r");
  EXPECT_EQ(bom.printer, "cups:skranke-\xC3\xB8");
  EXPECT_EQ(bom.clinic, "A");
  EXPECT_EQ(bom.problems, (std::vector<std::string>{"morvalis.conf linje 4 forstaas ikke"}));
  const struct {
    const char* printer;
    const char* problem;
  } cases[] = {
      {"127.0.0.1", "printer mangler port (fx :9100)"},
      {"bon.klinik.dk:", "printer mangler port (fx :9100)"},
      {"192.0.2.7:99999", "printer har en forkert port"},
      {"", "printer er tom"},
      {"cups:", "printer mangler koeens navn"},
      {"/dev/usb/lp0", ""},
      {"bon.klinik.dk:9100", ""},
  };
  for (const auto& c : cases) {
    const DeskConfig config = parseDeskConfig(std::string("printer = ") + c.printer + "\n");
    if (*c.problem == '\0') {
      EXPECT_EQ(config.printer, c.printer);
      EXPECT_TRUE(config.problems.empty()) << c.printer;
    } else {
      EXPECT_TRUE(config.printer.empty()) << c.printer;
      EXPECT_EQ(config.problems, (std::vector<std::string>{std::string("morvalis.conf linje 1: ") + c.problem}));
    }
  }
}

// A database's password never sits in a file others may read: refused
// with the reason, in either way libpq lets a connection string hold one;
// a URI with a user and no password is no password.
TEST(DeskConfig, APasswordOthersMayReadIsRefused) {
  for (const char* database : {"postgresql://station:hemmelig@server/blodproever",
                               "host=server dbname=blodproever password=hemmelig"}) {
    const DeskConfig shared = parseDeskConfig(std::string("database = ") + database + "\n", true);
    EXPECT_TRUE(shared.database.empty()) << database;
    EXPECT_NE(shared.refusal.find("a password in a file others may read"), std::string::npos) << database;
    EXPECT_EQ(parseDeskConfig(std::string("database = ") + database + "\n", false).database, database);
  }
  const DeskConfig plain =
      parseDeskConfig("database = postgresql://station@server:5432/blodproever?sslmode=require\n", true);
  EXPECT_EQ(plain.database, "postgresql://station@server:5432/blodproever?sslmode=require");
  EXPECT_EQ(plain.refusal, "");
}

// Whatever bytes the file holds, the ticket carries no command of theirs:
// the printer reads text and this program's own commands only.
TEST(DeskConfig, NoLineOfTheFileReachesThePrinterAsACommand) {
  std::mt19937 random(865);
  for (int i = 0; i < 500; ++i) {
    std::string text = "klinik = ";
    for (int k = 0; k < 40; ++k) text += static_cast<char>(random());
    Ticket t;
    t.clinic = parseDeskConfig(text).clinic;
    t.number = 1;
    const Paper paper = readEscPos(ticketBytes(t));
    ASSERT_TRUE(paper.understood) << paper.problem;
    EXPECT_EQ(paper.cuts, 1);
    EXPECT_EQ(paper.largest(), "1");
  }
}

#ifdef _WIN32
// The spooler and COM paths as far as Wine goes: a printer or port that is
// not there is said, never waited for.
TEST(PrinterLink, AWindowsPrinterThatIsNotThereIsSaid) {
  EXPECT_EQ(sendToPrinter("Ingen saadan printer", "x").reason, "printeren findes ikke");
  EXPECT_EQ(sendToPrinter("COM9", "x").reason, "printeren findes ikke");
}
#endif

}  // namespace
