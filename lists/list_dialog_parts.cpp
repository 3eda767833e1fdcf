/*
 * Builds and reads the check lists and the button row of settings dialogs. A list carries no keys:
 * row i stands for position or aspect i + 1, and filling, restricting and storing all rely on
 * that, so rows must not be sorted, inserted or removed in between. Index 0 of a stored selection
 * has no row and stays unset.
 */
#include "lists/list_dialog_parts.h"

#include "calc/aspects.h"
#include "core/parameter.h"
#include "core/texts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

QListWidget* MakeCheckList(QWidget* parent, const char* name)
{
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setFlow(QListView::TopToBottom);
  // Wrapping a top-to-bottom flow is what makes the columns; the list's height decides how many
  // rows each one holds.
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setMinimumSize(420, 230);
  return list;
}

void FillPointChecks(QListWidget* list, const TPlanetSelection& set, const std::function<bool(int)>& allowed)
{
  list->clear();
  const auto& table = Parameter()->PlanetTable;
  for (int p = 1; p < 40; ++p) {
    auto* item = new QListWidgetItem(QString::fromStdString(PlanetName(table[static_cast<size_t>(p)])), list);
    // A set shorter than the table is accepted: positions beyond its end start unchecked.
    const bool on = static_cast<size_t>(p) < set.size() && set[static_cast<size_t>(p)];
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  if (allowed) RestrictPointChecks(list, allowed);
}

void RestrictPointChecks(QListWidget* list, const std::function<bool(int)>& allowed)
{
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    const bool ok = allowed(i + 1);
    item->setFlags(ok ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemIsUserCheckable);
    // The mark is lost for good: when a later call allows the point again, it is enabled but stays
    // unchecked.
    if (!ok) item->setCheckState(Qt::Unchecked);
  }
}

void StorePointChecks(const QListWidget* list, TPlanetSelection& set)
{
  // The set always gets 40 entries, whatever its size before; the loop's limit of 39 rows keeps i
  // + 1 inside it.
  set.assign(40, 0);
  for (int i = 0; i < list->count() && i < 39; ++i)
    set[static_cast<size_t>(i + 1)] = list->item(i)->checkState() == Qt::Checked ? 1 : 0;
}

void FillAspectChecks(QListWidget* list, const std::vector<bool>& selected)
{
  list->clear();
  for (int k = 1; k <= GetAspectCount(); ++k) {
    auto* item = new QListWidgetItem(QString::fromStdString(GetAspectName(k)), list);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    const bool on = static_cast<size_t>(k) < selected.size() && selected[static_cast<size_t>(k)];
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

std::vector<bool> StoreAspectChecks(const QListWidget* list)
{
  // One entry more than rows, because the flags are indexed from 1 as FillAspectChecks reads them.
  std::vector<bool> selected(static_cast<size_t>(list->count()) + 1, false);
  for (int i = 0; i < list->count(); ++i) selected[static_cast<size_t>(i + 1)] = list->item(i)->checkState() == Qt::Checked;
  return selected;
}

QPushButton* AddDialogButtons(QDialog* dialog, QBoxLayout* layout, std::function<void()> onOk)
{
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OKBtn"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  QPushButton* help = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("HelpBtn"));
  layout->addWidget(buttons);
  // The handler runs while the dialog is still open, so it can read the controls. It must not be
  // empty, since calling an empty std::function throws, and it cannot refuse the closing by a
  // return value.
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, onOk = std::move(onOk)] {
    onOk();
    dialog->accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return ok;
}

void KeepDialogSize(QDialog* dialog)
{
  if (QLayout* layout = dialog->layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
}
