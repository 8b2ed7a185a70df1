#pragma once

#include <QStringList>

class QImage;

// The text of every barcode and QR code found in one camera picture, in the order found (empty
// values left out). Pure and thread-safe: the camera scanner runs it on a worker.
QStringList readCameraCodes(const QImage &picture);
