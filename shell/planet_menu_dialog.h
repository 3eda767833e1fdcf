#pragma once
// "Planetenauswahl": the point vocabulary every horoscope uses — the points
// of the configurable planet-table positions 14..39, the formula texts of the
// formula points, the two planet sets, the Pars formula choice and the
// alternative glyphs of six symbols.
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class CPlanBasis;
class TDirektionenGroupBox;

class TdlgPlanetenmenu : public QDialog {
  Q_OBJECT
public:
  // The change record as THorBasis::ApplyPointSetChanges takes it: one byte
  // each for positions, formulas, set 1 and set 2.
  enum : uint32_t { kPositionsChanged = 0x1u, kFormulasChanged = 0x100u, kSet1Changed = 0x10000u, kSet2Changed = 0x1000000u };
  static constexpr int kRows = 26;
  static constexpr int kFormulaCount = 21;
  static constexpr int kPoolSize = 124;

  explicit TdlgPlanetenmenu(QWidget* parent = nullptr);
  ~TdlgPlanetenmenu() override;

  void SetPage(int page);
  int Execute();

  uint32_t ChangeMask() const { return ChangeMask_; }
  // Whether OK stored another glyph for a symbol.
  bool SymbolsChanged() const { return SymbolsChanged_; }
  const std::vector<uint8_t>& ChangedPositions() const { return Changed_; }
  // True when some position 14..39 is set both in the selection and in the
  // changed positions.
  bool HasChangedSlots(const std::vector<uint8_t>& selection) const;

  // The handlers of the user's actions.
  void sgVarFaktorenClick();
  void btSelectClick();
  void lstPoolDblClick();
  void sgFormelnClick();
  void rbFortFutuClick(int group, int order);
  void btOkClick();
  bool PoolInUse(int ordinal) const { return InUse_[static_cast<size_t>(ordinal)]; }
  int RowOrdinal(int row) const { return RowPoint_[static_cast<size_t>(row)]; }
  // The point object of a pool entry; the dialog owns it.
  const CPlanBasis* PoolPoint(int ordinal) const { return Pool_[static_cast<size_t>(ordinal)].get(); }

  QTabWidget* tbPages = nullptr;
  QTableWidget* sgVarFaktoren = nullptr;
  QListWidget* lstPool = nullptr;
  QPushButton* btSelect = nullptr;
  QTableWidget* sgFormeln = nullptr;
  TDirektionenGroupBox* dgbPlanetenSatz1 = nullptr;
  TDirektionenGroupBox* dgbPlanetenSatz2 = nullptr;
  std::array<QRadioButton*, 3> rbFortuna{};
  std::array<QRadioButton*, 3> rbFuturorum{};
  std::vector<QGroupBox*> SymbolGroups;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FillPool();
  void RefreshPool();
  void SetRow(int row, int ordinal);
  void UpdateSelectButton();
  void tbPagesChange(int page);
  void LoadPlanetSet(TDirektionenGroupBox* box, int set);
  bool StorePlanetSet(TDirektionenGroupBox* box, int set);
  void CheckCurrentSymbols();
  void StoreSymbols();

  std::array<int, kRows> RowPoint_{};
  std::array<bool, kPoolSize> InUse_{};
  std::array<std::unique_ptr<CPlanBasis>, kPoolSize> Pool_;
  std::array<std::string, kFormulaCount> FormulaCopy_;
  std::vector<uint8_t> Changed_;
  uint32_t ChangeMask_ = 0;
  bool SymbolsChanged_ = false;
  bool Filling_ = false;
  bool TakingOrdinals_ = false;
};

// The planet menu while it is shown; null otherwise.
TdlgPlanetenmenu* ShownPlanetMenu();

// What the planet menu's last OK changed, for the windows that ask later.
struct TPlanetMenuChange {
  uint32_t Mask = 0;
  std::vector<uint8_t> Positions = std::vector<uint8_t>(40, 0);
  bool HasChangedSlots(const std::vector<uint8_t>& selection) const;
};
TPlanetMenuChange& LastPlanetMenuChange();
