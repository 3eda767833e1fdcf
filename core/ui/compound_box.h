#pragma once
// Group boxes that embed a form designed on its own.
//
// A `TCompoundForm` builds its controls with their designed places; the box
// takes the form's size and adopts every control of it (the form itself is
// never shown). The form keeps its pointers to the controls and its logic; it
// goes before the adopted controls when the box is destroyed, after its close
// handler was told.
//
// `TCompoundRowsBox` adds the row layout that the period and line-property
// boxes share: a label and an editor per row, labels at LabelLeft, editors at
// EditLeft with EditWidth and EditHeight, the k-th label at LabelTop +
// k * LabelDistance and the k-th editor at EditTop + k * LabelDistance, in the
// order of the form's controls, with the fonts LabelFont and EditFont. Every
// setter does nothing when the value is unchanged. A font too large for these
// places moves and widens the rows as far as it needs.

#include <QFont>
#include <QGroupBox>

#include <functional>
#include <memory>

class TCompoundForm : public QWidget {
  Q_OBJECT
public:
  explicit TCompoundForm(QWidget* parent = nullptr);
  // Called, with the box as sender, when the box that embeds the form goes.
  std::function<void(QObject* sender)> OnClose;
};

class TCompoundGroupBox : public QGroupBox {
  Q_OBJECT
public:
  explicit TCompoundGroupBox(QWidget* parent = nullptr);
  ~TCompoundGroupBox() override;

  void SetForm(std::unique_ptr<TCompoundForm> form);
  TCompoundForm* Form() const { return Form_.get(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  // The least space between the title and the first row, between a caption
  // and its editor, and between the editors of two rows, where a font
  // larger than the design's moves the rows.
  static constexpr int kTitleGap = 3;
  static constexpr int kCaptionGap = 6;
  static constexpr int kRowGap = 2;

  // The first line below the title; 0 without a title.
  int TitleBottom() const;
  // The room the visible controls take, in the box's coordinates.
  virtual QRect ControlsRect() const { return PlacesOfControls(); }
  // The places of the visible child widgets but one, united.
  QRect PlacesOfControls(const QWidget* except = nullptr) const;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::unique_ptr<TCompoundForm> Form_;
};

class TCompoundRowsBox : public TCompoundGroupBox {
  Q_OBJECT
public:
  explicit TCompoundRowsBox(QWidget* parent = nullptr);

  int LabelLeft() const { return LabelLeft_; }
  int LabelTop() const { return LabelTop_; }
  int LabelDistance() const { return LabelDistance_; }
  int EditLeft() const { return EditLeft_; }
  int EditTop() const { return EditTop_; }
  int EditWidth() const { return EditWidth_; }
  int EditHeight() const { return EditHeight_; }
  const QFont& LabelFont() const { return LabelFont_; }
  const QFont& EditFont() const { return EditFont_; }
  void SetLabelLeft(int v);
  void SetLabelTop(int v);
  void SetLabelDistance(int v);
  void SetEditLeft(int v);
  void SetEditTop(int v);
  void SetEditWidth(int v);
  void SetEditHeight(int v);
  void SetLabelFont(const QFont& f);
  void SetEditFont(const QFont& f);

protected:
  // Places the rows anew.
  void ApplyRows();
  bool event(QEvent* e) override;
  // Which adopted controls are editors of a row.
  virtual bool IsEditor(const QWidget* w) const = 0;
  // Whether hidden rows keep their place.
  virtual bool CountsHiddenRows() const { return true; }

private:
  void SetInt(int& field, int v);

  int LabelLeft_ = 8, LabelTop_ = 24, LabelDistance_ = 30;
  int EditLeft_ = 100, EditTop_ = 22, EditWidth_ = 170, EditHeight_ = 25;
  QFont LabelFont_, EditFont_;
};
