#pragma once
// A window's lines saved through the direct RTF export and shown by
// LibreOffice: the paragraphs the document holds with the last tab stop each
// defines, the words of the PDF LibreOffice made of it, and the check that
// every paragraph shows on one line of the page with its cells in their
// columns.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// A word of a PDF with its box in points from its page's top left.
struct TWord {
  int Page = 0;  // from 1
  QString Text;
  double X = 0, Y = 0, Width = 0, Height = 0;
};

inline std::vector<TWord> PdfWords(const QString& pdf)
{
  EXPECT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) << "poppler-utils missing";
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  p.waitForFinished(60000);
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression re(
      QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  std::vector<TWord> words;
  int page = 0;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith(QStringLiteral("<page"))) {
      ++page;
      continue;
    }
    const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
    QString text = m.captured(5);
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    words.push_back({page, text, x, y, m.captured(3).toDouble() - x, m.captured(4).toDouble() - y});
  }
  return words;
}

// The paragraphs of a direct RTF export's lines: the last tab stop each
// defines (twips) and whether it holds text to show.
struct TRtfParagraph {
  int LastStop = 0;
  bool Shown = false;
};

inline std::vector<TRtfParagraph> RtfListParagraphs(const QString& rtf)
{
  static const QRegularExpression paragraph(
      QStringLiteral("\\\\pard \\\\widctlpar((?:\\\\tx\\d+ )*)\\\\adjustright \\r\\n(.*)\\\\par\\r\\n"));
  static const QRegularExpression stop(QStringLiteral("\\\\tx(\\d+)"));
  // Characters written as codes count as text; control words and braces do not.
  static const QRegularExpression character(QStringLiteral("\\\\u-?\\d+\\?|\\\\'[0-9a-fA-F]{2}"));
  static const QRegularExpression control(QStringLiteral("\\\\[a-z]+-?\\d* ?|[{}]"));
  std::vector<TRtfParagraph> result;
  for (auto it = paragraph.globalMatch(rtf); it.hasNext();) {
    const auto m = it.next();
    TRtfParagraph p;
    for (auto s = stop.globalMatch(m.captured(1)); s.hasNext();) p.LastStop = std::max(p.LastStop, s.next().captured(1).toInt());
    QString text = m.captured(2);
    text.replace(character, QStringLiteral("x"));
    text.remove(control);
    p.Shown = !text.trimmed().isEmpty();
    result.push_back(p);
  }
  return result;
}

// The document's text width in twips (the paper less its left and right
// margins), its left margin, and its widest tab stop.
struct TRtfWidths {
  int Text = 0, Left = 0, WidestStop = 0;
};

inline TRtfWidths RtfWidths(const QString& rtf)
{
  static const QRegularExpression number(QStringLiteral("\\\\(paperw|margl|margr|tx)(\\d+)"));
  int paper = 0, left = 0, right = 0, widest = 0;
  for (auto it = number.globalMatch(rtf); it.hasNext();) {
    const auto m = it.next();
    const int value = m.captured(2).toInt();
    if (m.captured(1) == QLatin1String("paperw")) paper = value;
    else if (m.captured(1) == QLatin1String("margl")) left = value;
    else if (m.captured(1) == QLatin1String("margr")) right = value;
    else widest = std::max(widest, value);
  }
  return {paper - left - right, left, widest};
}

// LibreOffice's PDF of the document shows its title and then each paragraph
// with text on one line, and each line ends before the last tab stop its
// paragraph defines (which follows its last cell): no cell wrapped or ran
// out of its column.
inline void ExpectEachParagraphOnOneLine(const QString& rtf, const QString& pdf)
{
  std::vector<TWord> words = PdfWords(pdf);
  // The lines of the pages from the top down: words of a page whose middles
  // lie within a few points (a lowered piece sits a little lower), each line
  // with its right end.
  auto middle = [](const TWord& w) { return w.Y + w.Height / 2; };
  std::stable_sort(words.begin(), words.end(), [&](const TWord& a, const TWord& b) {
    return a.Page != b.Page ? a.Page < b.Page : middle(a) < middle(b);
  });
  std::vector<double> ends;
  int page = -1;
  double top = -100;
  for (const TWord& w : words) {
    if (w.Page != page || middle(w) - top > 4) {
      ends.push_back(0);
      page = w.Page, top = middle(w);
    }
    ends.back() = std::max(ends.back(), w.X + w.Width);
  }
  std::vector<int> lastStops;
  for (const TRtfParagraph& p : RtfListParagraphs(rtf))
    if (p.Shown) lastStops.push_back(p.LastStop);
  EXPECT_EQ(ends.size(), lastStops.size() + 1) << "lines shown against paragraphs with text";
  const int left = RtfWidths(rtf).Left;
  for (size_t k = 0; k < lastStops.size() && k + 1 < ends.size(); ++k) {
    // A line whose one cell spans every column has no stop to end before.
    if (lastStops[k] == 0) continue;
    const double stop = (left + lastStops[k]) / 20.0;
    EXPECT_LE(ends[k + 1], stop + 0.5) << "line " << k + 1 << " runs past its last tab stop, its cells out of their columns";
  }
}
