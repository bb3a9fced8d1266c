// Move-to-front (codec 4): each byte becomes its position in a table of recently used bytes.
#pragma once

#include "engine/files/codec/codec.h"

class CMoveToFront : public CCodec {
  public:
    CMoveToFront();
    void start() override;
    int convertSpan(SCodecSpan& io) override;

  private:
    unsigned char mTable[256];
};

class CUnMoveToFront : public CCodec {
  public:
    CUnMoveToFront();
    void start() override;
    int convertSpan(SCodecSpan& io) override;

  private:
    unsigned char mTable[256];
};
