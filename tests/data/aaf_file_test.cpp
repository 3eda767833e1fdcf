#include "data/aaf_file.h"

#include <gtest/gtest.h>

#include "temp_folder_fixture.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> out;
  size_t a = 0;
  while (a <= text.size()) {
    const size_t b = text.find("\r\n", a);
    out.push_back(text.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (b == std::string::npos) break;
    a = b + 2;
  }
  return out;
}

struct TCheckCase {
  const char* Name;
  std::string Record;
  TAafRecordCheck Expected;
  std::string HeadText;  // the head's value text afterwards
};

TEST(AafRecordCheck, DeletedAndFaultyRecordsBecomeTheirPlaceholders)
{
  const std::string good = "Meier,Anna,*,1.2.1960,12:30,Ort,D";
  const std::vector<TCheckCase> cases = {
      {"Sound", "#A93:" + good + "\r\n#B93:2436966.5,48N08,11E35,-1:00,*\r\n#COM:bleibt", TAafRecordCheck::Sound, good},
      {"Deleted", "#A93:#" + good + "\r\n#COM:weg", TAafRecordCheck::Deleted, kAafDeletedPlaceholder},
      {"DeletedBeforeFaulty", "#A93:#kaputt", TAafRecordCheck::Deleted, kAafDeletedPlaceholder},
      {"SixValues", "#A93:Meier,Anna,*,1.2.1960,12:30,Ort\r\n#COM:weg", TAafRecordCheck::Faulty, kAafFaultyPlaceholder},
      {"ControlCharacter", "#A93:Mei\x01er,Anna,*,1.2.1960,12:30,Ort,D", TAafRecordCheck::Faulty,
       kAafFaultyPlaceholder},
      {"ControlCharacterInLaterChunk", "#A93:" + good + "\r\n#SRC:a\x02", TAafRecordCheck::Faulty,
       kAafFaultyPlaceholder},
      {"BadB93", "#A93:" + good + "\r\n#B93:x,y,z,1,*", TAafRecordCheck::Faulty, kAafFaultyPlaceholder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto rec = ParseAafRecord(Lines(c.Record));
    ASSERT_TRUE(rec);
    EXPECT_EQ(CheckAafRecordContent(*rec), c.Expected);
    EXPECT_EQ(rec->Text(), c.HeadText);
    if (c.Expected == TAafRecordCheck::Sound) {
      EXPECT_NE(rec->Next(), nullptr);
    } else {
      EXPECT_EQ(rec->Next(), nullptr);
      EXPECT_EQ(rec->Key(), "A93");
      EXPECT_EQ(rec->GetAafName(), c.Expected == TAafRecordCheck::Deleted ? "#GELÖSCHTER DATENSATZ" : "FEHLERHAFTER DATENSATZ");
    }
  }
}

TEST(AafRecordCheck, StoredTextEndsInOneEmptyLine)
{
  EXPECT_EQ(AafStoredRecordText("#A93:a\r\n"), "#A93:a\r\n\r\n");
  EXPECT_EQ(AafStoredRecordText("#A93:a \t\r\n\r\n\n\r"), "#A93:a\r\n\r\n");
  EXPECT_EQ(AafStoredRecordText("#A93:a\r\n#COM:x\r\n  y"), "#A93:a\r\n#COM:x\r\n  y\r\n\r\n");
}

TEST(BusyScope, SecondOperationIsRefusedAndTheFirstKeepsTheFlag)
{
  bool busy = false;
  {
    TBusyScope outer(busy);
    EXPECT_TRUE(outer.Entered());
    {
      TBusyScope inner(busy);
      EXPECT_FALSE(inner.Entered());
    }
    EXPECT_TRUE(busy);  // the refused one does not clear what the first holds
  }
  EXPECT_FALSE(busy);
}

}  // namespace
