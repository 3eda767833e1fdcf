#include "core/ui/page_book.h"

#include "core/ui/dialog_helpers.h"

#include <QEvent>
#include <QLayout>
#include <QTabWidget>

#include <algorithm>

namespace {

// Qt's page book asks every page for its size, whatever its size policy:
// the window is sized here, from the page shown.
class TBookFitter : public QObject {
public:
  TBookFitter(QTabWidget* book, bool fixedSize) : QObject(book), Book_(book), FixedSize_(fixedSize)
  {
    book->window()->installEventFilter(this);
    // The layout would set its own least size whenever it is laid out.
    if (fixedSize && book->window()->layout()) book->window()->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    connect(book, &QTabWidget::currentChanged, this, [this] {
      if (Book_->window()->isVisible()) Fit(false);
    });
  }

  bool eventFilter(QObject* o, QEvent* e) override
  {
    if (o == Book_->window() && e->type() == QEvent::Show && !e->spontaneous()) Fit(true);
    return false;
  }

private:
  // Showing, the window takes the width its widest page asks for; a page
  // chosen later keeps the width the user gave it.
  void Fit(bool showing)
  {
    QWidget* window = Book_->window();
    QWidget* current = Book_->currentWidget();
    if (window == Book_ || !current) return;
    // The other pages count for the width only.
    for (int i = 0; i < Book_->count(); ++i) {
      QWidget* page = Book_->widget(i);
      page->setSizePolicy(page->sizePolicy().horizontalPolicy(),
                          page == current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    if (window->layout()) window->layout()->activate();
    // Tabs and frame of the book come on top of its page.
    const int frame = Book_->minimumSizeHint().height() - current->minimumSizeHint().height();
    const int book = current->sizeHint().height() + frame;
    const int height = window->sizeHint().height() - Book_->sizeHint().height() + book;
    const int width = window->sizeHint().width();
    const QSize size(showing ? width : std::max(window->width(), width),
                     std::max(height, window->minimumSizeHint().height()));
    if (FixedSize_)
      window->setFixedSize(std::max(size.width(), CaptionWidth(*window)), size.height());
    else
      window->resize(size);
  }

  QTabWidget* Book_;
  bool FixedSize_;
};

}  // namespace

void FitBookToPage(QTabWidget* book, bool fixedSize)
{
  if (book && book->window() != book) new TBookFitter(book, fixedSize);
}
