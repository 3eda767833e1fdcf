#pragma once
// The documents the program hands to the desktop, caught instead of opened:
// install it as the handler of "file" URLs (QDesktopServices::setUrlHandler
// with the slot "open").
#include <QObject>
#include <QUrl>

#include <vector>

class OpenedUrls : public QObject {
  Q_OBJECT
public:
  std::vector<QUrl> Urls;
public slots:
  void open(const QUrl& url) { Urls.push_back(url); }
};
