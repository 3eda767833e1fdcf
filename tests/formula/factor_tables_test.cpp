// Factor tables: derived factors of formulas on their own, factor tables
// and mappings loaded from compiled text files with the derived horoscopes
// they name, and the reading of factor numbers in event and mapping mode.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "formula/factor_table.h"
#include "formula/formula_entry.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_state.h"
#include "formula/text_file_records.h"
#include "formula_fixture.h"
#include "temp_folder_fixture.h"

namespace {

constexpr double kJd2000 = 2451545.0;  // 1 January 2000, 12h UT
constexpr double kClock = 2451720.5;   // 24 June 2000, 0h UT

class FactorTablesTest : public TTempFolderTest {
 protected:
  void SetUp() override
  {
    Settings.Selection.fill(true);
    SetHoroscopeSettings(&Settings);
    Aspects.FilePattern = P("%s.INI");
    ASSERT_TRUE(Aspects.LoadAspektSet("STANDARD", 0));
    SetGlobalAspectSet(&Aspects);
    FormelClock().SetJulianDay(kClock);
    Radix = MakeRadix(kJd2000);
    RadixA = MakeRadix(kJd2000 - 3650);
  }
  void TearDown() override
  {
    FreeSharedFormel();
    F.reset();
    FormelGlobals().EventMode = FormelGlobals().MappingMode = false;
    SetGlobalAspectSet(nullptr);
    SetHoroscopeSettings(nullptr);
  }

  static std::unique_ptr<THorBasis> MakeRadix(double jd)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->GetOrt().SetLongitude(0);
    h->GetOrt().SetLatitude(51.48);
    h->GetTime().SetJulianDay(jd);
    h->SetStored(1);
    return h;
  }
  // The Sun and Moon of the moment of the clock, as a transit shows them.
  double AtClock(int position)
  {
    std::unique_ptr<THorBasis> now = MakeRadix(FormelClock().GetJulianDay());
    return now->PlanetLongitude(position);
  }

  // A compiled file whose main table holds the codes; its first block.
  std::string FileWithCodes(const std::string& name, const std::vector<TFactorCode>& codes, uint8_t type = rtMainFactors)
  {
    TFactorBlock b;
    b.Type = type;
    b.Count = static_cast<uint16_t>(codes.size());
    b.Own = kFirstMainBlockOffset;
    b.Codes = codes;
    TTextRecordWriter w;
    w.Create(P(name));
    w.Put(MakeHeaderRecord({}));
    w.Put(MakeFactorBlock(b));
    w.Put(MakeEndRecord(kFactorBlockLength));
    w.Close();
    return MakeFactorBlock(b);
  }

  // The codes a formula's reference table names, in order.
  static std::vector<TFactorCode> CodesOf(const std::string& formula, std::string* list = nullptr)
  {
    CFormel f;
    f.SetSource(formula);
    f.Compile(2);
    EXPECT_FALSE(f.HasError()) << formula << ": " << f.ErrorMessage();
    std::vector<TFactorCode> codes;
    const std::string& refs = f.ReferenceTable();
    for (size_t i = 0; i + 5 <= refs.size(); i += 5)
      codes.push_back({static_cast<uint8_t>(refs[i + 2]), static_cast<uint8_t>(refs[i + 3]),
                       static_cast<uint8_t>(refs[i + 4])});
    if (list) *list = f.CompiledList();
    return codes;
  }

  TDefaultHoroscopeSettings Settings;
  CAspekte Aspects;
  std::unique_ptr<THorBasis> Radix;
  std::unique_ptr<THorBasis> RadixA;
  std::unique_ptr<CFormel> F = std::make_unique<CFormel>();
};

TEST_F(FactorTablesTest, DerivedFactorOfAFormulaOnItsOwnIsErrorFourteen)
{
  const auto errorOf = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const EFunkError& e) {
      return e.Position();
    }
    return 0;
  };
  double result = 0;
  int error = 0;
  // A numeric formula reads the transit only in a compiled text.
  EXPECT_EQ(errorOf([&] { EvalFormel("SO.TRANSIT - MO", Radix.get(), nullptr, nullptr, nullptr, result, error); }), 14);
  // The condition: as a number it does not compile (a boolean, reported at
  // the end of the text), as a condition it compiles and its derived factor
  // is error 14.
  EvalFormel("SO.TRANSIT KON MO", Radix.get(), nullptr, nullptr, nullptr, result, error);
  EXPECT_NE(error, 0);
  EXPECT_EQ(result, 0);
  CFormel& f = SharedFormel();
  f.Reset();
  f.SetSource("SO.TRANSIT KON MO");
  f.CompileBoolean();
  ASSERT_FALSE(f.HasError()) << f.ErrorMessage();
  f.SetHoroscopes(Radix.get());
  bool compileError = false;
  EXPECT_EQ(errorOf([&] { f.EvalBoolean(compileError); }), 14);
}

TEST_F(FactorTablesTest, CompiledFileReadsTheSunOfTheTransitOfTheMainHoroscope)
{
  std::string list;
  const std::vector<TFactorCode> codes = CodesOf("SO.TRANSIT", &list);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], (TFactorCode{1, 0, 1}));
  const std::string first = FileWithCodes("T.XRC", codes);
  ASSERT_TRUE(F->LoadFactorTable(P("T.XRC"), TFactorTableKind::Main, first));
  F->SetHoroscopes(Radix.get());
  ASSERT_TRUE(F->ComputeFactorTable());
  ASSERT_EQ(F->DerivedCount(), 1);
  EXPECT_EQ(F->DerivedHoroscope(0)->GetKind(), 10);
  F->SetFactorList(list);
  EXPECT_NEAR(F->EvalNumber(), AtClock(1), 1e-6);
  // Not the radix Sun of 1 January.
  EXPECT_GT(std::fabs(NormRange(F->EvalNumber() - Radix->PlanetLongitude(1), -180, 180)), 100);

  // The transit follows the clock at the next computation.
  FormelClock().SetJulianDay(kClock + 30);
  ASSERT_TRUE(F->ComputeFactorTable());
  EXPECT_EQ(F->DerivedCount(), 1);
  EXPECT_NEAR(F->EvalNumber(), AtClock(1), 1e-6);
}

TEST_F(FactorTablesTest, FactorsOfOneDerivedKindAndHoroscopeShareItsHoroscope)
{
  const std::vector<TFactorCode> codes = CodesOf("SO.TRANSIT + MO.TRANSIT + SO.TRANSIT.A + MO + SO.SEKUNDÄR");
  ASSERT_EQ(codes.size(), 5u);
  ASSERT_TRUE(F->LoadFactorTable(P("S.XRC"), TFactorTableKind::Main, FileWithCodes("S.XRC", codes)));
  F->SetHoroscopes(Radix.get(), RadixA.get());
  ASSERT_TRUE(F->ComputeFactorTable());
  EXPECT_EQ(F->DerivedCount(), 3);
  const TFactorTable& t = *FormelGlobals().MainFactors;
  const auto slot = [&](int n) { return static_cast<int>(const_cast<TFactorTable&>(t).Entry(n)->Slot); };
  EXPECT_EQ(slot(1), 0);
  EXPECT_EQ(slot(2), 0);
  EXPECT_EQ(slot(3), 1);
  EXPECT_EQ(slot(4), kFactorSlotBase);
  EXPECT_EQ(slot(5), 2);
  EXPECT_EQ(F->DerivedHoroscope(2)->GetKind(), 6);
  EXPECT_NEAR(const_cast<TFactorTable&>(t).Entry(2)->Value, AtClock(2), 1e-6);
}

TEST_F(FactorTablesTest, FactorZeroAndNumbersPastTheCountReadZero)
{
  const std::vector<TFactorCode> codes = CodesOf("SO + MO");
  ASSERT_TRUE(F->LoadFactorTable(P("Z.XRC"), TFactorTableKind::Main, FileWithCodes("Z.XRC", codes)));
  F->SetHoroscopes(Radix.get());
  ASSERT_TRUE(F->ComputeFactorTable());
  for (int number : {0, 3, 400}) {
    F->SetFactorList(std::string{28, 12, static_cast<char>(number & 0xFF), static_cast<char>(number >> 8), 32});
    EXPECT_EQ(F->EvalNumber(), 0) << number;
    EXPECT_EQ(F->Result().Integer, 0) << number;
  }
  F->SetFactorList(std::string{28, 12, 2, 0, 32});
  EXPECT_NEAR(F->EvalNumber(), Radix->PlanetLongitude(2), 1e-9);
}

TEST_F(FactorTablesTest, EventModeReadsTheEventTableAndTheMappingTranslates)
{
  const std::vector<TFactorCode> main = CodesOf("SO + MO + ME");
  const std::vector<TFactorCode> events = CodesOf("MA + JU");
  ASSERT_TRUE(F->LoadFactorTable(P("M.XRC"), TFactorTableKind::Main, FileWithCodes("M.XRC", main)));
  ASSERT_TRUE(F->LoadFactorTable(P("E.XRC"), TFactorTableKind::Event, FileWithCodes("E.XRC", events, rtEventFactors)));
  F->SetHoroscopes(Radix.get());
  ASSERT_TRUE(F->ComputeFactorTable());
  ASSERT_TRUE(F->ComputeEventFactorTable());
  TFormelGlobals& g = FormelGlobals();
  g.Mapping = std::make_unique<TFactorMapping>();
  g.Mapping->Position = 300;
  g.Mapping->Numbers = {3, 16386};

  struct TCase {
    bool Event;
    bool Mapping;
    int Number;
    int Position;  // the point read, 0 for none
  };
  const TCase cases[] = {
      // Outside event mode a number above 16384 names the main table.
      {false, false, 1, 1},     {false, false, 16385, 1}, {true, false, 16385, 5}, {true, false, 16386, 6},
      {true, false, 2, 2},      {true, false, 16387, 0},  {true, true, 1, 3},      {true, true, 2, 6},
      {true, true, 16385, 3},   {true, true, 3, 3},       {false, true, 1, 1},
  };
  for (const TCase& c : cases) {
    g.EventMode = c.Event;
    g.MappingMode = c.Mapping;
    F->SetFactorList(std::string{28, 12, static_cast<char>(c.Number & 0xFF), static_cast<char>(c.Number >> 8), 32});
    const double expected = c.Position == 0 ? 0.0 : Radix->PlanetLongitude(c.Position);
    EXPECT_NEAR(F->EvalNumber(), expected, 1e-9) << c.Event << c.Mapping << " " << c.Number;
  }
  // A mapping that belongs to no call translates nothing.
  g.Mapping->Position = 0;
  F->SetFactorList(std::string{28, 12, 1, 0, 32});
  EXPECT_NEAR(F->EvalNumber(), Radix->PlanetLongitude(1), 1e-9);
}

// The loaded tables belong to the formula that loaded them: another formula
// that ends meanwhile (a chart's formula point, a dialog's) leaves them.
TEST_F(FactorTablesTest, TablesStayWithTheirFormulaWhenAnotherEnds)
{
  ASSERT_TRUE(F->LoadFactorTable(P("M.XRC"), TFactorTableKind::Main, FileWithCodes("M.XRC", CodesOf("SO + MO"))));
  ASSERT_TRUE(F->LoadFactorTable(P("E.XRC"), TFactorTableKind::Event,
                                 FileWithCodes("E.XRC", CodesOf("MA + JU"), rtEventFactors)));
  F->SetHoroscopes(Radix.get());
  std::make_unique<CFormel>().reset();
  ASSERT_TRUE(F->ComputeFactorTable());
  ASSERT_TRUE(F->ComputeEventFactorTable());
  FormelGlobals().EventMode = true;
  F->SetFactorList(std::string{28, 12, 1, 0x40, 32});  // event factor 1: Mars
  EXPECT_NEAR(F->EvalNumber(), Radix->PlanetLongitude(5), 1e-9);
  F->SetFactorList(std::string{28, 12, 2, 0, 32});  // main factor 2: Moon
  EXPECT_NEAR(F->EvalNumber(), Radix->PlanetLongitude(2), 1e-9);
  FormelGlobals().EventMode = false;
}

TEST_F(FactorTablesTest, MappingIsLoadedFromTheBlocksAfterItsCallRecord)
{
  TTextRecordWriter w;
  w.Create(P("C.XRC"));
  w.Put(MakeHeaderRecord({}));
  TFactorBlock mainBlock;
  mainBlock.Own = kFirstMainBlockOffset;
  w.Put(MakeFactorBlock(mainBlock));
  TDirectiveRecord call;
  call.Letter = 'C';
  call.Payload = std::string{8} + "TEIL.XRC" + std::string(9, '\0');
  const int32_t callOffset = w.Put(MakeDirectiveRecord(call));
  TFactorBlock mapping;
  mapping.Type = rtMapping;
  mapping.Count = 40;
  mapping.Own = w.Position();
  for (int i = 1; i <= 38; ++i) mapping.Numbers.push_back(i);
  TFactorBlock second;
  second.Type = rtMapping;
  second.Count = 2;
  second.Previous = mapping.Own;
  second.Own = mapping.Own + kMappingBlockLength;
  second.Numbers = {16390, 7};
  mapping.Next = second.Own;
  w.Put(MakeFactorBlock(mapping));
  w.Put(MakeFactorBlock(second));
  w.Put(MakeEndRecord(kMappingBlockLength));
  w.Close();
  std::string why;
  ASSERT_TRUE(CheckCompiledTextFile(P("C.XRC"), &why)) << why;

  ASSERT_TRUE(F->LoadFactorMapping(P("C.XRC"), callOffset));
  const TFactorMapping& m = *FormelGlobals().Mapping;
  EXPECT_EQ(m.Position, callOffset);
  ASSERT_EQ(m.Numbers.size(), 40u);
  EXPECT_EQ(m.Numbers[38], 16390);
  EXPECT_EQ(m.Numbers[39], 7);
  ASSERT_TRUE(F->LoadFactorMapping(P("C.XRC"), 0));
  EXPECT_EQ(FormelGlobals().Mapping->Position, 0);
  EXPECT_TRUE(FormelGlobals().Mapping->Numbers.empty());
  // A position that names no call record loads nothing.
  EXPECT_FALSE(F->LoadFactorMapping(P("C.XRC"), kFirstMainBlockOffset));
  EXPECT_EQ(FormelGlobals().Mapping->Position, 0);
}

// The event table of a block and the main table of its file name derived
// horoscopes of their own; when the list is built anew for the event table,
// the main table's factors must not keep slots of horoscopes that are gone.
TEST_F(FactorTablesTest, ANewDerivedListKeepsEveryFactorOnItsOwnKind)
{
  ASSERT_TRUE(F->LoadFactorTable(P("M.XRC"), TFactorTableKind::Main, FileWithCodes("M.XRC", CodesOf("SO.SOLAR"))));
  F->SetHoroscopes(Radix.get());
  ASSERT_TRUE(F->ComputeFactorTable());
  ASSERT_EQ(F->DerivedCount(), 1);
  const double solarSun = FormelGlobals().MainFactors->Entry(1)->Value;
  ASSERT_TRUE(F->LoadFactorTable(P("E.XRC"), TFactorTableKind::Event,
                                 FileWithCodes("E.XRC", CodesOf("SO.TRANSIT"), rtEventFactors)));
  ASSERT_TRUE(F->ComputeEventFactorTable());
  ASSERT_TRUE(F->ComputeFactorTable());
  EXPECT_EQ(F->DerivedCount(), 2);
  const int mainSlot = FormelGlobals().MainFactors->Entry(1)->Slot;
  ASSERT_LT(mainSlot, F->DerivedCount());
  EXPECT_EQ(F->DerivedHoroscope(mainSlot)->GetKind(), 1);
  EXPECT_NEAR(FormelGlobals().MainFactors->Entry(1)->Value, solarSun, 1e-6);
  EXPECT_NEAR(FormelGlobals().EventFactors->Entry(1)->Value, AtClock(1), 1e-6);
}

// The points of the main horoscope that follow the time (the life-time
// point here, which the user put into the planet table) are read anew for
// every moment an event table is computed for, not kept from the first.
TEST_F(FactorTablesTest, EventTableFollowsTheClockWithTheTimeFollowingPoints)
{
  // The program's settings read the current time from the formulas' clock.
  struct TClockSettings : TDefaultHoroscopeSettings {
    const CEphTime& ClockTime() const override { return FormelClock(); }
  } clockSettings;
  clockSettings.Selection.fill(true);
  clockSettings.PointTable[20] = 92;
  SetHoroscopeSettings(&clockSettings);
  Radix = MakeRadix(kJd2000);
  const std::string name = PlanetShort(92);
  ASSERT_TRUE(F->LoadFactorTable(P("E.XRC"), TFactorTableKind::Event,
                                 FileWithCodes("E.XRC", CodesOf(name), rtEventFactors)));
  F->SetHoroscopes(Radix.get());
  // AC + 52.115337828 ln(b / 280), b the days from conception (280 before
  // the birth) to the moment.
  const double ac = Radix->PlanetLongitude(12);
  for (const double clock : {kClock, kClock + 400.0, kClock + 4000.0, kClock + 1.0}) {
    FormelClock().SetJulianDay(clock);
    ASSERT_TRUE(F->ComputeEventFactorTable());
    const double b = clock - kJd2000 + 280.0;
    EXPECT_NEAR(NormRange(FormelGlobals().EventFactors->Entry(1)->Value - Norm360(ac + 52.115337828 * std::log(b / 280.0)),
                          -180, 180),
                0.0, 1e-6)
        << name << " at " << clock;
  }
  SetHoroscopeSettings(&Settings);
}

TEST_F(FactorTablesTest, MissingBaseHoroscopeIsErrorFifteenWithItsNumber)
{
  ASSERT_TRUE(F->LoadFactorTable(P("A.XRC"), TFactorTableKind::Main, FileWithCodes("A.XRC", CodesOf("SO.TRANSIT.B"))));
  F->SetHoroscopes(Radix.get());
  try {
    F->ComputeFactorTable();
    FAIL() << "no error";
  } catch (const EFunkError& e) {
    EXPECT_EQ(e.Position(), 15);
    EXPECT_EQ(e.Code(), 2);
  }
}

// A program that never frees the shared formula object ends cleanly, also
// when the formula globals were first used after the object was made.
TEST(SharedFormelExitTest, ObjectMadeBeforeTheGlobalsEndsCleanly)
{
  // A fresh process, so that the order of first use is the one made here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CFormel& shared = SharedFormel();
        FormelGlobals().MainFactors = std::make_unique<TFactorTable>();
        FormelGlobals().MainFactorsOwner = &shared;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
  // At the exit the object gives its table back while the globals still
  // live: a check registered after the globals were made and before the
  // object runs between the object's end and the globals' end.
  EXPECT_EXIT(
      {
        (void)FormelGlobals();
        std::atexit([] {
          const TFormelGlobals& g = FormelGlobals();
          if (g.MainFactors || g.MainFactorsOwner) {
            std::fputs("the table outlived its owner\n", stderr);
            std::_Exit(3);
          }
        });
        CFormel& shared = SharedFormel();
        FormelGlobals().MainFactors = std::make_unique<TFactorTable>();
        FormelGlobals().MainFactorsOwner = &shared;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
