#include "core/ui/hot_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QWidget>

namespace {

QPointer<THotKeys> g_mainTable;

// The form a widget belongs to, and the table found on the way to it.
struct TRoute {
  QWidget* Form = nullptr;
  THotKeys* Table = nullptr;
};

TRoute RouteOf(QWidget* w)
{
  TRoute r;
  for (; w; w = w->parentWidget()) {
    if (!r.Table) r.Table = w->findChild<THotKeys*>(QString(), Qt::FindDirectChildrenOnly);
    if (qobject_cast<QMdiSubWindow*>(w) || w->isWindow()) {
      r.Form = w;
      break;
    }
  }
  return r;
}

// The main window's table serves its MDI children and the forms with a table.
THotKeys* FallBackFor(const TRoute& r)
{
  THotKeys* main = g_mainTable;
  if (!main || main == r.Table) return nullptr;
  if (r.Table || qobject_cast<QMdiSubWindow*>(r.Form)) return main;
  return nullptr;
}

class TKeyFilter : public QObject {
public:
  using QObject::QObject;

  bool eventFilter(QObject* receiver, QEvent* event) override
  {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w) return false;
    // A key the focus widget leaves goes on to its parents as the same event;
    // it has been through the tables already.
    if (event == LastEvent_ && LastReceiver_ && w != LastReceiver_ && w->isAncestorOf(LastReceiver_)) {
      LastReceiver_ = w;
      return false;
    }
    LastEvent_ = event;
    LastReceiver_ = w;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeyCombination k = KeyOf(*key);
    const TRoute route = RouteOf(w);
    THotKeys* fallBack = FallBackFor(route);

    if (type == QEvent::ShortcutOverride) {
      // Claimed: the key comes as a key press, and no shortcut runs first.
      if ((route.Table && route.Table->Holds(k)) || (fallBack && fallBack->Holds(k))) {
        key->accept();
        return true;
      }
      return false;
    }
    // The tables' handlers may close the form: nothing of it is used afterwards.
    QPointer<THotKeys> table = route.Table;
    if (table && table->Run(k)) return Taken(key);
    if (table && table->OnKeyDown) {
      auto own = table->OnKeyDown;
      if (own(*key)) return Taken(key);
    }
    if (fallBack && fallBack->Run(k)) return Taken(key);
    if (fallBack && fallBack->OnKeyDown) {
      auto own = fallBack->OnKeyDown;
      if (own(*key)) return Taken(key);
    }
    return false;
  }

private:
  static bool Taken(QKeyEvent* key)
  {
    key->accept();
    return true;
  }

  const QEvent* LastEvent_ = nullptr;
  QPointer<QWidget> LastReceiver_;
};

void InstallKeyFilter()
{
  static QPointer<TKeyFilter> filter;
  if (filter || !qApp) return;
  filter = new TKeyFilter(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace

QKeyCombination KeyOf(const QKeyEvent& event)
{
  const Qt::KeyboardModifiers mods =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return QKeyCombination(mods, static_cast<Qt::Key>(event.key()));
}

THotKeys::THotKeys(QWidget* form) : QObject(form) {}

THotKeys::~THotKeys() { Clear(); }

QWidget* THotKeys::Form() const { return qobject_cast<QWidget*>(parent()); }

int THotKeys::AddKey(QKeyCombination shortCut, std::function<void(const THotKey&)> handler)
{
  return AddKeyEx(shortCut, 0, false, std::move(handler));
}

int THotKeys::AddKeyEx(QKeyCombination shortCut, uint16_t second, bool disabled,
                       std::function<void(const THotKey&)> handler)
{
  InstallKeyFilter();
  Keys_.push_back(THotKey{shortCut, second, std::move(handler), disabled});
  return static_cast<int>(Keys_.size()) - 1;
}

void THotKeys::Clear() { Keys_.clear(); }

void THotKeys::SetMainTable(THotKeys* table)
{
  g_mainTable = table;
  if (table) InstallKeyFilter();
}

THotKeys* THotKeys::MainTable() { return g_mainTable; }

bool THotKeys::Holds(QKeyCombination key) const
{
  for (const THotKey& e : Keys_)
    if (!e.Disabled && e.ShortCut == key) return true;
  return false;
}

bool THotKeys::Run(QKeyCombination key)
{
  for (const THotKey& e : Keys_) {
    if (e.Disabled || e.ShortCut != key) continue;
    // A copy: the handler may clear the table or free the form.
    const THotKey entry = e;
    if (entry.Handler) entry.Handler(entry);
    return true;
  }
  return false;
}
