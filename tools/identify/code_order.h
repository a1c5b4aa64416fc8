// Evidence of a G.726 stream's bit order from its code words alone.
//
// Read in the wrong order, 4-bit and 2-bit codes keep their values but not
// their sequence: the codes inside a byte come out reversed and the codes on
// either side of a byte boundary are not neighbours in time (they were three
// apart). Neighbouring codes of a real stream depend on each other (the
// quantizer's step follows the signal's envelope), codes three apart less so.
// The mutual information of consecutive codes is therefore higher in the
// right reading; at 24 and 40 kbit/s the wrong reading cuts codes apart and
// the difference is larger still.
//
// The share of the commonest code word is counted too: a coder repeats one
// code through pauses, but its adaptive quantizer spreads the codes of
// anything louder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zvoice {

class CodeNeighbours {
 public:
  // `bits` per code word (2 to 5), packed LSB-first or MSB-first.
  CodeNeighbours(int bits, bool msb_first);
  // Counts the pairs of consecutive codes in `bytes`, a stretch of the stream.
  void Add(std::span<const uint8_t> bytes);
  // Mutual information of consecutive codes, in bits.
  double MutualInformation() const;
  // The share of the commonest code word, 0 to 1.
  double DominantShare() const;

 private:
  int bits_;
  bool msb_first_;
  std::vector<double> pairs_;  // counts, [first code << bits | second code]
  double total_ = 0;
};

}  // namespace zvoice
