/*
 * Fills a modal list from the place database and hands back the place picked. A list call loads
 * Records_ and the widget in the same order, Execute runs the dialog, accept copies the selected
 * record and Chosen reports it. Rows serve as indexes into Records_, so both must be filled
 * together.
 */
#include "cartography/place_picker.h"

#include "core/dialogs.h"
#include "core/codepage.h"
#include "core/text_services.h"

#include <QListWidget>
#include <QPushButton>

namespace {

std::string Cut(std::string text, std::size_t n)
{
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Trailing blanks are gone by now, so padding does not count towards n, which is in characters,
  // not bytes.
  return Utf8Length(text) > n ? Utf8Left(text, n) : text;
}

}  // namespace

void InstallPlacePicker()
{
  PlacePickerFactory() = [](QWidget* owner) -> std::unique_ptr<IPlacePicker> {
    return std::make_unique<TdlgOrtsliste>(owner);
  };
}

TdlgOrtsliste::TdlgOrtsliste(QWidget* owner) : QDialog(owner)
{
  setObjectName("dlgOrtsliste");
  setWindowTitle("Orts-Auswahl");
  QFont font("Arial");
  font.setPixelSize(12);
  setFont(font);
  resize(300, 260);
  lbOrte = new QListWidget(this);
  lbOrte->setGeometry(8, 8, 190, 244);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setGeometry(208, 8, 84, 26);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Abbrechen", this);
  CancelBtn->setGeometry(208, 40, 84, 26);
  connect(OKBtn, &QPushButton::clicked, this, &TdlgOrtsliste::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(lbOrte, &QListWidget::itemDoubleClicked, this, &TdlgOrtsliste::accept);
}

TdlgOrtsliste::~TdlgOrtsliste() = default;

COrtSet& TdlgOrtsliste::Places()
{
  // Made at the first listing and then kept for the later ones.
  if (!Places_) Places_ = std::make_unique<COrtSet>();
  return *Places_;
}

void TdlgOrtsliste::ListPlacesByName(const std::string& name)
{
  lbOrte->clear();
  Records_.clear();
  const int match = Places().PlacesAroundName(name, Records_, -10, 10);
  for (const TPlaceRecord& r : Records_)
    lbOrte->addItem(QString::fromStdString(Cut(r.name, 20) + " (" + Cut(r.country, 4) + ")"));
  // A match that is no row of the list, such as a negative one, selects nothing.
  if (match >= 0 && match < lbOrte->count()) lbOrte->setCurrentRow(match);
}

void TdlgOrtsliste::ListNearestPlaces(double longitude, double latitude)
{
  lbOrte->clear();
  Records_.clear();
  Places().NearestPlaces(Records_, 10, longitude, latitude);
  for (const TPlaceRecord& r : Records_)
    lbOrte->addItem(QString::fromStdString(Cut(r.name, 20) + " (" + std::to_string(r.prev) + "km)"));
  if (lbOrte->count() > 0) lbOrte->setCurrentRow(0);
}

int TdlgOrtsliste::Execute()
{
  return RunModalDialog("TdlgOrtsliste", this, [this] { return exec() == QDialog::Accepted ? 1 : 2; });
}

void TdlgOrtsliste::accept()
{
  const int row = lbOrte->currentRow();
  // With no row selected currentRow is -1: the dialog still closes as accepted, but nothing is
  // copied. Execute returning 1 is therefore no proof of a choice; ask Chosen.
  if (row >= 0 && row < static_cast<int>(Records_.size())) {
    Choice_ = Records_[static_cast<size_t>(row)];
    HasChoice_ = true;
  }
  QDialog::accept();
}

bool TdlgOrtsliste::Chosen(TPlaceRecord& record) const
{
  if (HasChoice_) record = Choice_;
  return HasChoice_;
}
