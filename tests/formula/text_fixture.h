#pragma once
// Shared set-up of the interpretation-text tests: a folder of text sources
// written by the test, the standard aspect set, a chart for the formulas, a
// scripted dialog service, and a writer that records what a run writes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dialogs.h"
#include "data/output_services.h"
#include "formula/formel.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_state.h"
#include "formula/text_run_host.h"
#include "formula_fixture.h"
#include "temp_folder_fixture.h"

// Every call of the evaluator as a line: "W:text", "P" (paragraph end),
// "S:style", "D:definition", "N" (new page), "H:line", "F:line".
class TRecordingRtf : public IRtfFile {
 public:
  void SetPlainTextCopy(bool) override {}
  bool Open(const std::string&) override { return true; }
  void Close() override {}
  void DefineStyle(const std::string& d) override { Calls.push_back("D:" + d); }
  void SetStyle(const std::string& s) override { Calls.push_back("S:" + s); }
  void WriteText(const std::string& t) override
  {
    Calls.push_back("W:" + t);
    Open_ = true;
  }
  void EndParagraph() override
  {
    Calls.push_back("P");
    Open_ = false;
  }
  void NewPage() override { Calls.push_back("N"); }
  void AddHeaderLine(const std::string& t) override { Calls.push_back("H:" + t); }
  void AddFooterLine(const std::string& t) override { Calls.push_back("F:" + t); }
  bool ParagraphOpen() const override { return Open_; }

  // The texts written, without the paragraph ends.
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> out;
    for (const std::string& c : Calls)
      if (c.rfind("W:", 0) == 0) out.push_back(c.substr(2));
    return out;
  }
  void Clear()
  {
    Calls.clear();
    Open_ = false;
  }
  std::vector<std::string> Calls;

 private:
  bool Open_ = false;
};

// A host whose abort flag the test sets; it counts what it was asked.
class TTestHost : public ITextRunHost {
 public:
  bool AbortRequested() override
  {
    if (AbortAfter > 0 && --AbortAfter == 0) Abort = true;
    if (AbortWhen && AbortWhen()) {
      AbortWhen = nullptr;
      Abort = true;
    }
    return Abort;
  }
  void SetAbortFlag(bool on) override { Abort = on; }
  void SetCaption(const std::string& c) override { Caption = c; }
  void SetStatusClock(bool on) override { ClockStates.push_back(on); }
  bool Abort = false;
  int AbortAfter = 0;  // the flag goes up at this question
  std::function<bool()> AbortWhen;  // the flag goes up once when it holds
  std::string Caption;
  std::vector<bool> ClockStates;
};

class TextTest : public TTempFolderTest {
 protected:
  void SetUp() override
  {
    Aspects.FilePattern = P("%s.INI");
    ASSERT_TRUE(Aspects.LoadAspektSet("STANDARD", 0));
    for (int i = 1; i <= Aspects.Count(); ++i) Aspects.SetAspectOrb(i, i == 1 ? 8.0 : 4.0);
    SetGlobalAspectSet(&Aspects);
    SetHoroscopeSettings(&Settings);
    FormelGlobals().ErrorFlag = false;
  }
  void TearDown() override
  {
    FreeSharedFormel();
    FormelGlobals().EventMode = FormelGlobals().MappingMode = false;
    SetHoroscopeSettings(nullptr);
    SetGlobalAspectSet(nullptr);
  }
  // The messages shown, in order.
  std::vector<std::string> Messages()
  {
    std::vector<std::string> out;
    for (const TMessageLayout& m : Dialogs->Messages) out.push_back(m.Message);
    return out;
  }

  TScriptedDialogScope Dialogs;
  CAspekte Aspects;
  TDefaultHoroscopeSettings Settings;
  TFakeChart Chart;
};
