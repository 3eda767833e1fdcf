#include "output/wmf.h"

#include "chart/wmf_device.h"
#include "core/canvas.h"

TWMF::TWMF(int width, int height)
    : Device_(std::make_unique<TWmfDevice>(width, height)), Canvas_(std::make_unique<TCanvas>(*Device_))
{
}

// The canvas goes before the device it paints on.
TWMF::~TWMF() { Canvas_.reset(); }

void TWMF::EndRecording()
{
  if (Closed_) return;
  Closed_ = true;
  // The painter ends with its canvas, which closes the record stream.
  Canvas_.reset();
  Canvas_ = std::make_unique<TCanvas>(static_cast<const QPaintDevice&>(*Device_), TCanvas::kMeasureOnly);
}

TCanvas& TWMF::Canvas() { return *Canvas_; }

bool TWMF::SaveToFile(const std::string& fileName)
{
  EndRecording();
  Error_.clear();
  return Device_->SaveToFile(fileName, &Error_);
}

QByteArray TWMF::Bytes() const { return Device_->Bytes(); }

int TWMF::Width() const { return Device_->Width(); }
int TWMF::Height() const { return Device_->Height(); }
