#pragma once
// A picture recorded into a placeable Windows metafile (the older,
// non-enhanced format) and saved as a ".wmf" file: the caller creates it with
// the picture's size, draws on its canvas with the routines that draw on
// screen and printer, and saves it. Saving ends the recording; a second save
// writes the same picture again. A picture never saved writes nothing.
//
// The frame is the size given, in device units at screen resolution (96 to
// the inch).

#include "data/output_services.h"

#include <QByteArray>

#include <memory>
#include <string>

class TCanvas;
class TWmfDevice;

class TWMF : public IMetafile {
public:
  TWMF(int width, int height);
  ~TWMF() override;
  TWMF(const TWMF&) = delete;
  TWMF& operator=(const TWMF&) = delete;

  // Nothing to do; kept for the calling order of the exports.
  void Prepare() {}
  // The drawing surface; after a save it only measures.
  TCanvas& Canvas() override;
  // Ends the recording (once) and writes the file through a temporary file;
  // false when it cannot be written — LastError() says why, and an existing
  // file of the name stays as it was.
  bool SaveToFile(const std::string& fileName) override;
  const std::string& LastError() const { return Error_; }
  // The file's bytes as the last save wrote them, or as they would be now.
  QByteArray Bytes() const;
  bool Recording() const { return !Closed_; }
  int Width() const;
  int Height() const;

private:
  void EndRecording();

  std::unique_ptr<TWmfDevice> Device_;
  std::unique_ptr<TCanvas> Canvas_;
  bool Closed_ = false;
  std::string Error_;
};
