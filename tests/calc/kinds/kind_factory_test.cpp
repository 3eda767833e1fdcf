/*
 * Checks how horoscope objects are made from a kind code, a binary record or an AAF text, and how
 * the hand-over object keeps them in its four slots. The fixture installs a counting environment
 * and a log sink before a test body runs and takes them out after it. Objects report to that
 * environment when they come and go, so a test reads from the live set, the unregister count and
 * the save questions what happened to the object a call replaced. Kinds of the table that yield no
 * object are passed over, except in the families these tests demand.
 */
#include "calc/kinds/kind_factory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "calc/aaf_format.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/clock_parameters.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/radix.h"
#include "core/log.h"
#include "tests/calc/aaf_text.h"

namespace {

// Keeps count of the live horoscopes and the save questions; the kind
// factory itself stays the default one.
class TCountingEnvironment : public IHoroscopeEnvironment {
 public:
  // Holds addresses of registered objects, erased again on unregistering. An empty set after a
  // scope ends shows that nothing leaked.
  std::set<const THorBasis*> Live;
  // The object asked about may be gone when a test looks here, so these addresses are for
  // comparing, not for dereferencing.
  std::vector<const THorBasis*> SaveQuestions;
  // Erasing from the set twice would go unnoticed, so this separate count shows whether an object
  // was freed exactly once.
  int Unregistered = 0;

  void RegisterHoroscope(THorBasis& h) override { Live.insert(&h); }
  void UnregisterHoroscope(THorBasis& h) override {
    Live.erase(&h);
    ++Unregistered;
  }
  void AskSaveHoroscope(THorBasis& h, bool) override { SaveQuestions.push_back(&h); }
};

class KindFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHoroscopeEnvironment(&env_);
    // The text arrives as a view, so the sink copies it into a string before the caller's buffer
    // can vanish.
    previousSink_ = SetLogSink([this](std::string_view text) { log_.emplace_back(text); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to be replaced before the fixture and its log are
    // destroyed.
    SetLogSink(previousSink_);
    SetHoroscopeEnvironment(nullptr);
  }

  TCountingEnvironment env_;
  std::vector<std::string> log_;
  TLogSink previousSink_;
};

// Kinds of the factory's table, with the code the object answers.
const std::set<int> kTableKinds = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                   16, 17, 21, 25, 26, 27, 28, 29, 32, 33, 34, 35, 36, 127};

// typeid on a reference compares the exact dynamic class. A dynamic_cast would also accept a class
// derived from the expected one.
bool IsExpectedClass(int kind, THorBasis& h) {
  switch (kind) {
    case 0:
    case 27: return typeid(h) == typeid(THorRadix);
    case 26: return typeid(h) == typeid(THorOrt);
    case 29: return typeid(h) == typeid(THorTSH);
    case 127: return typeid(h) == typeid(THorUhrParam);
    default: return true;  // the families of the other kinds check their own classes
  }
}

TEST_F(KindFactory, EveryKindCodeGivesItsClassOrNoObject) {
  // The range runs past both ends of the table. A code cut to eight bits would turn 256 into 0 and
  // give an object where none is expected.
  for (int kind = -1; kind <= 300; ++kind) {
    SCOPED_TRACE(kind);
    std::unique_ptr<THorBasis> variable = MakeHoroscope(0);
    // The count is taken anew each round, because the object made in the round before is
    // unregistered when its scope ends.
    const int freed = env_.Unregistered;
    CreateHoroscope(variable, kind);
    EXPECT_EQ(env_.Unregistered, freed + 1) << "the previous object is freed";
    if (!kTableKinds.count(kind)) {
      EXPECT_EQ(variable, nullptr);
      continue;
    }
    // These codes must give an object. Other codes of the table may still give null.
    const bool ownFamily = kind == 0 || kind == 26 || kind == 27 || kind == 29 || kind == 127;
    if (!variable) {
      EXPECT_FALSE(ownFamily);
      continue;
    }
    // Code 27 makes a radix that answers kind 0, so the requested code cannot be read back from
    // it.
    EXPECT_EQ(variable->GetKind(), kind == 27 ? 0 : kind);
    EXPECT_TRUE(IsExpectedClass(kind, *variable)) << typeid(*variable).name();
  }
  EXPECT_EQ(env_.Live.size(), 0u);
}

TEST_F(KindFactory, PrenatalCodeGivesTheTransitClassRunningBackward) {
  std::unique_ptr<THorBasis> transit = MakeHoroscope(10);
  std::unique_ptr<THorBasis> prenatal = MakeHoroscope(13);
  if (!transit || !prenatal) GTEST_SKIP() << "the transit kinds are not built into this program yet";
  EXPECT_EQ(typeid(*prenatal), typeid(*transit));
  EXPECT_EQ(prenatal->GetKind(), 13);
  auto* derived = dynamic_cast<THorErgBasis*>(prenatal.get());
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->GetDirection(), -1);
}

TEST_F(KindFactory, RecreateFreesAnyHoroscopeObjectAndMayLeaveNothing) {
  std::unique_ptr<THorBasis0> variable;
  RecreateHoroscope(variable, 29);
  ASSERT_NE(dynamic_cast<THorTSH*>(variable.get()), nullptr);
  // Code 22 is not in the table: the old object is freed and the variable stays empty, so callers
  // have to expect null.
  RecreateHoroscope(variable, 22);
  EXPECT_EQ(variable, nullptr);
  EXPECT_TRUE(env_.Live.empty());
}

TEST_F(KindFactory, FreeingAnUnsavedHoroscopeAsksToSaveItFirst) {
  std::unique_ptr<THorBasis> variable = MakeHoroscope(0);
  variable->SetStored(0);
  // The call below destroys this object. The kept address serves as its identity in the question
  // list.
  const THorBasis* unsaved = variable.get();
  CreateHoroscope(variable, 26);
  ASSERT_EQ(env_.SaveQuestions.size(), 1u);
  EXPECT_EQ(env_.SaveQuestions[0], unsaved);
  CreateHoroscope(variable, 0);  // a stored one goes without a question
  EXPECT_EQ(env_.SaveQuestions.size(), 1u);
}

TEST_F(KindFactory, CopyByKindCodeAndAssignKeepsClassAndData) {
  for (int kind : kTableKinds) {
    SCOPED_TRACE(kind);
    std::unique_ptr<THorBasis> source = MakeHoroscope(kind);
    if (!source) continue;  // a family not built yet
    source->SetNames("Anna", "Meier");
    source->GetOrt().SetLongitude(13.4);
    if (auto* place = dynamic_cast<THorOrt*>(source.get())) place->GeoName = "erde";
    if (auto* tsh = dynamic_cast<THorTSH*>(source.get())) {
      tsh->TshPlanet = 5;
      tsh->TshDegree = 200;
    }
    // The copy is made from the kind the object answers. For 27 that is 0, so the HelioDefault
    // compared below has to come through Assign.
    std::unique_ptr<THorBasis> copy = MakeHoroscope(source->GetKind());
    ASSERT_NE(copy, nullptr);
    copy->Assign(*source);
    EXPECT_EQ(typeid(*copy), typeid(*source));
    EXPECT_EQ(copy->GetKind(), source->GetKind());
    EXPECT_EQ(copy->DisplayName(), "Anna Meier");
    EXPECT_DOUBLE_EQ(copy->GetOrt().GetLongitude(), 13.4);
    EXPECT_EQ(copy->HelioDefault, source->HelioDefault);
    EXPECT_EQ(copy->IsTimeKnown(), source->IsTimeKnown());
    if (auto* place = dynamic_cast<THorOrt*>(copy.get())) {
      EXPECT_EQ(place->GeoName, "erde");
    }
    if (auto* tsh = dynamic_cast<THorTSH*>(copy.get())) {
      EXPECT_EQ(tsh->TshPlanet, 5);
      EXPECT_EQ(tsh->TshDegree, 200);
    }
  }
}

TARec RecordOfKind(int kind) {
  TARec rec;
  DefaultChartRecord(rec);
  ArecSetString(rec, kArecName1, 20, "Eigene Daten");
  // The kind field is a signed 16 bit number, so both -1 and 300 pass through unchanged.
  ArecSetInt16(rec, kArecKind, static_cast<std::int16_t>(kind));
  ArecSetReal48(rec, kArecDay, 2451545.0);
  return rec;
}

TEST_F(KindFactory, RecordOfAKindWithoutClassGivesFallbackRadixAndIsReported) {
  // Four gaps inside the table, the code just past its end, one beyond a byte and a negative one.
  for (int kind : {22, 23, 18, 30, 128, 300, -1}) {
    SCOPED_TRACE(kind);
    log_.clear();
    const TARec original = RecordOfKind(kind);
    TARec rec = original;
    std::unique_ptr<THorBasis> variable;
    // False does not mean an empty variable: it holds a usable fallback radix, so only the return
    // value tells that the record was not understood.
    EXPECT_FALSE(SetHorFromArec(variable, rec));
    EXPECT_EQ(rec, original) << "the caller's record keeps its bytes";
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(typeid(*variable), typeid(THorRadix));
    EXPECT_EQ(variable->GetKind(), 0);
    // The radix shows the fallback data set, not the record.
    EXPECT_EQ(variable->GetTime().GetDay(), 1);
    EXPECT_EQ(variable->GetTime().GetMonth(), 6);
    EXPECT_EQ(variable->GetTime().GetYear(), 1985);
    // 2446217.5 is 0h UT of 1 June 1985, which agrees with the three date checks above.
    EXPECT_DOUBLE_EQ(variable->GetTime().GetJulianDay(), 2446217.5);
    EXPECT_EQ(variable->GetTime().GetZoneName(), "MES");
    EXPECT_EQ(variable->GetHouseSystem(), 1);
    EXPECT_NE(variable->DisplayName(), "Eigene Daten");
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(std::to_string(kind)), std::string::npos) << log_[0];
  }
}

TEST_F(KindFactory, RecordOfAKnownKindIsUnderstoodSilently) {
  for (int kind : {0, 26, 27, 29}) {
    SCOPED_TRACE(kind);
    log_.clear();
    std::unique_ptr<THorBasis> variable;
    EXPECT_TRUE(SetHorFromArec(variable, RecordOfKind(kind)));
    ASSERT_NE(variable, nullptr);
    EXPECT_TRUE(IsExpectedClass(kind, *variable));
    EXPECT_EQ(variable->DisplayName(), "Eigene Daten");
    EXPECT_EQ(variable->HelioDefault, kind == 27 ? 1 : 0);
    EXPECT_TRUE(log_.empty());
  }
}


TEST_F(KindFactory, AafRecordBecomesTheHoroscopeOfItsKind) {
  struct TCase {
    const char* Text;
    // A type_info cannot be copied, so the case keeps a reference. The objects typeid refers to
    // live until the program ends.
    const std::type_info& Class;
  };
  const TCase cases[] = {
      {"#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D", typeid(THorRadix)},
      {"#A93:T,X,TSH,1.1.2000,*,P,D\n#INFO_DALVOS:Planet=Ma", typeid(THorTSH)},
      {"#A93:O,X,OH,1.1.2000,*,P,D\n#INFO_DALVOS:GEO=erde", typeid(THorOrt)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    auto head = ParseAafText(c.Text);
    std::unique_ptr<THorBasis> variable;
    EXPECT_TRUE(SetHorFromAaf(variable, *head));
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(typeid(*variable), c.Class);
  }
}

// --- hand-over object ---------------------------------------------------------------

TEST_F(KindFactory, HandOverObjectOwnsItsFourSlots) {
  std::set<const THorBasis*> stored;
  {
    TGlobalData data;
    // The constructor makes the object the global one, and its destructor takes that back, as the
    // check after the block shows.
    EXPECT_EQ(GlobalData(), &data);
    for (int slot = gsWork; slot <= gsNew; ++slot) {
      std::unique_ptr<THorBasis> h = MakeHoroscope(0);
      stored.insert(h.get());
      data.Store(slot, std::move(h));
      EXPECT_EQ(HoroscopeEnvironment().HandOverSlot(slot), data.Get(slot));
    }
    EXPECT_EQ(HoroscopeEnvironment().HandOverSlot(4), nullptr);
    EXPECT_EQ(HoroscopeEnvironment().HandOverSlot(-1), nullptr);
    EXPECT_EQ(env_.Live.size(), 4u);
  }
  // Destroying the object freed each of the four exactly once.
  EXPECT_EQ(env_.Unregistered, 4);
  EXPECT_TRUE(env_.Live.empty());
  EXPECT_EQ(GlobalData(), nullptr);
  EXPECT_EQ(HoroscopeEnvironment().HandOverSlot(gsPairA), nullptr);
}

TEST_F(KindFactory, StoringFreesThePreviousOccupantAndTakingEmptiesTheSlot) {
  TGlobalData data;
  data.Store(gsNew, MakeHoroscope(0));
  // After the second Store this pointer dangles and is used for comparison alone.
  THorBasis* first = data.Get(gsNew);
  first->SetStored(0);
  data.Store(gsNew, MakeHoroscope(29));
  EXPECT_EQ(env_.Unregistered, 1);
  ASSERT_EQ(env_.SaveQuestions.size(), 1u);
  EXPECT_EQ(env_.SaveQuestions[0], first);

  // Take moves ownership to the caller without freeing, so the slot is empty while the horoscope
  // lives on.
  std::unique_ptr<THorBasis> taken = data.Take(gsNew);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetKind(), 29);
  EXPECT_EQ(data.Get(gsNew), nullptr);

  // The factory fills a slot variable as it fills any other.
  CreateHoroscope(*data.Slot(gsWork), 26);
  EXPECT_NE(dynamic_cast<THorOrt*>(data.Get(gsWork)), nullptr);
  EXPECT_EQ(data.Slot(7), nullptr);
}

}  // namespace
