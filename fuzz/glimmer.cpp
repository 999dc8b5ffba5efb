// Glimmerdock archives: image lists (with blocks, texts, pictures), the
// image database, picture setups and the style lists. The first byte picks
// the form.
#include <Glimmerdock.h>

#include "archive_roundtrip.h"

namespace {

// Builds the one list that the seeds for forms 0, 1 and 2 all draw on, so an image kind added here
// reaches all three.
JImageArray SampleImages() {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0, 0), JPoint3d(10, 5, 0), L"0"));
  JText* t = new JText(JPoint3d(1, 2), L"标高", 1, 2, L"HZ", 3.5, 0.8);
  t->m_font.m_sFontFile = L"txt.shx";
  a.Add(t);
  a.Add(new JCircle(JPoint3d(-1, 1), 0.75));
  // The block carries an image list of its own, so the seed holds one list nested in another.
  JBlock* b = new JBlock(L"门", JPoint3d(5, 5), 0.7);
  b->m_aImage.Add(new JLine(JPoint3d(0, 0, 0), JPoint3d(1, 1, 0), L"0"));
  a.Add(b);
  return a;
}

// The count-and-char constructor keeps a tag of 0 as a real byte; a "\0" literal would convert to
// an empty string.
std::string Tagged(char tag, const std::string& body) { return std::string(1, tag) + body; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The remainder gives every byte value a form: 7 % 5 = 2 reads picture setups. These cases must
  // stay in step with the tags in ZkFuzzSeeds, or a seed reaches the wrong reader.
  switch (data[0] % 5) {
    case 0: zkfuzz::RoundTrip<JImageArray>(data + 1, size - 1); break;
    case 1: zkfuzz::RoundTrip<JDatabase>(data + 1, size - 1); break;
    case 2: zkfuzz::RoundTrip<ImageSetupArray>(data + 1, size - 1); break;
    case 3: zkfuzz::RoundTrip<JFontArray>(data + 1, size - 1); break;
    default: zkfuzz::RoundTrip<JLayerArray>(data + 1, size - 1); break;
  }
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  JImageArray images = SampleImages();
  // Store takes a non-const reference, hence a named object for each form.
  seeds.push_back(Tagged(0, zkfuzz::Store(images)));
  JDatabase db;
  db.AddImgToDb(images);
  db.m_aFont.Add(JFont());
  seeds.push_back(Tagged(1, zkfuzz::Store(db)));
  ImageSetupArray setups;
  ImageSetup s;
  s.m_aImage = images;
  s.m_dFillRatio = 0.8;
  s.m_aBytes.Add(7);
  setups.Add(s);
  seeds.push_back(Tagged(2, zkfuzz::Store(setups)));
  JFontArray fonts;
  fonts.Add(JFont());
  seeds.push_back(Tagged(3, zkfuzz::Store(fonts)));
  JLayerArray layers;
  seeds.push_back(Tagged(4, zkfuzz::Store(layers)));
}
