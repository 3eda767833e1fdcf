#pragma once
// The shared box that edits a calculation kind with its key and direction:
// three rows "Typ:", "Schlüssel:" and "Richtung:". The key row holds a
// number edit and a key list on top of each other; the kind decides which is
// in use (Multi shows both side by side).
//
// Callers set the allowed kinds and directions, the direction and the keys,
// and the kind last: only SetTyp brings the key and direction rows up to
// date. A kind outside the allowed set, or a direction outside its set while
// a kind with a direction is shown, falls back to the first allowed entry.

#include "calc/calculation_kinds.h"
#include "core/ui/compound_box.h"

#include <QFont>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

class TDirektionenForm : public TCompoundForm {
  Q_OBJECT
public:
  explicit TDirektionenForm(QWidget* parent = nullptr);

  QLabel* stTyp1 = nullptr;
  QLabel* stKey1 = nullptr;
  QLabel* stRichtung1 = nullptr;
  QComboBox* cbTyp1 = nullptr;
  QComboBox* cbRichtung1 = nullptr;
  QLineEdit* edKey1 = nullptr;
  QComboBox* cbKey1 = nullptr;

  uint32_t AllowedTypes = 0;
  uint8_t Typ = 0;
  uint32_t AllowedRichtungen = 0;
  uint8_t Richtung = 0;
  double GradKey = 1;
  std::string MultiText;
  uint8_t SonnenbogenKey = 1, MondbogenKey = 1, PrimaerKey = 1, TertiaerKey = 1, MultiKey = 1;
  std::function<void(QObject* sender)> OnGradMultiExit;

  void SetAllowedTypes(uint32_t set);
  void SetAllowedRichtungen(uint32_t set);
  void SetTyp(uint8_t kind);
  void SetRichtung(uint8_t code);
  void SetMultiKey(uint8_t key);
  // The handlers of the user's actions (public for the box's wiring).
  void TypChosen(int position);
  void RichtungChosen(int position);
  void KeyChosen(int position);
  void KeyEditLeft();
  // Places the key row's edit and list within the kind list's width as the
  // kind shows them.
  void ArrangeKeyRow();

private:
  void KindChanged(uint8_t kind);
  bool updating_ = false;
};

class TDirektionenGroupBox : public TCompoundGroupBox {
  Q_OBJECT
public:
  explicit TDirektionenGroupBox(QWidget* parent = nullptr);

  TDirektionenForm& Form() const { return *form_; }

  void SetAllowedTypes(uint32_t set) { form_->SetAllowedTypes(set); }
  void SetAllowedRichtungen(uint32_t set) { form_->SetAllowedRichtungen(set); }
  void SetTyp(uint8_t kind) { form_->SetTyp(kind); }
  uint8_t GetTyp() const { return form_->Typ; }
  void SetRichtung(uint8_t code) { form_->SetRichtung(code); }
  uint8_t GetRichtung() const { return form_->Richtung; }
  void SetGradKey(double v) { form_->GradKey = v; }
  double GetGradKey() const { return form_->GradKey; }
  void SetSonnenbogenKey(uint8_t v) { form_->SonnenbogenKey = v; }
  uint8_t GetSonnenbogenKey() const { return form_->SonnenbogenKey; }
  void SetMondbogenKey(uint8_t v) { form_->MondbogenKey = v; }
  uint8_t GetMondbogenKey() const { return form_->MondbogenKey; }
  void SetPrimaerKey(uint8_t v) { form_->PrimaerKey = v; }
  uint8_t GetPrimaerKey() const { return form_->PrimaerKey; }
  void SetTertiaerKey(uint8_t v) { form_->TertiaerKey = v; }
  uint8_t GetTertiaerKey() const { return form_->TertiaerKey; }
  void SetMultiKey(uint8_t v) { form_->SetMultiKey(v); }
  uint8_t GetMultiKey() const { return form_->MultiKey; }
  void SetMultiText(const std::string& v) { form_->MultiText = v; }
  std::string GetMultiText() const { return form_->MultiText; }
  void SetOnGradMultiExit(std::function<void(QObject*)> f) { form_->OnGradMultiExit = std::move(f); }

  int LabelLeft() const { return labelLeft_; }
  int LabelTop() const { return labelTop_; }
  int LabelDistance() const { return labelDistance_; }
  int EditLeft() const { return editLeft_; }
  int EditTop() const { return editTop_; }
  int EditWidth() const { return editWidth_; }
  int EditHeight() const { return editHeight_; }
  void SetLabelLeft(int v);
  void SetLabelTop(int v);
  void SetLabelDistance(int v);
  void SetEditLeft(int v);
  void SetEditTop(int v);
  void SetEditWidth(int v);
  void SetEditHeight(int v);
  void SetLabelTypCaption(const QString& s);
  void SetLabelKeyCaption(const QString& s);
  void SetLabelRichtungCaption(const QString& s);
  void SetLabelFont(const QFont& f);
  void SetEditFont(const QFont& f);

protected:
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;

private:
  void Place();
  bool SetInt(int& field, int v);

  TDirektionenForm* form_ = nullptr;
  int labelLeft_ = 8, labelTop_ = 24, labelDistance_ = 30;
  int editLeft_ = 100, editTop_ = 22, editWidth_ = 170, editHeight_ = 25;
  bool ownLabelFont_ = false, ownEditFont_ = false;
};
