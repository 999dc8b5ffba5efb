#pragma once
// A font folder with one face of each kind fontconfig tells apart: TrueType
// ("DejaVu Sans"), OpenType with PostScript outlines ("C059"), Type 1
// ("Nimbus Roman") and a bitmap face written here ("ZkBitmap"), with a
// configuration that sees only them and keeps its cache in the folder.
#include <unistd.h>

#include <fstream>
#include <string>

// Makes the folder's files under dir (which exists); the configuration file.
inline std::string zkWriteFontKinds(const std::string& dir) {
  const char* linked[][2] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans.ttf"},
      {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", "C059-Roman.otf"},
      {"/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1", "NimbusRoman-Regular.t1"},
  };
  for (auto& l : linked) {
    const std::string to = dir + "/" + l[1];
    unlink(to.c_str());
    if (symlink(l[0], to.c_str()) != 0) return std::string();
  }
  std::ofstream bdf(dir + "/zkbitmap.bdf");
  bdf << "STARTFONT 2.1\nFONT -zk-ZkBitmap-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
         "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 4\nFAMILY_NAME \"ZkBitmap\"\nWEIGHT_NAME \"Medium\"\n"
         "FONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\n"
         "DWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\nENDFONT\n";
  bdf.close();
  const std::string conf = dir + "/fonts.conf";
  std::ofstream c(conf);
  c << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>" << dir
    << "</dir>\n  <cachedir>" << dir << "/cache</cachedir>\n</fontconfig>\n";
  return c ? conf : std::string();
}
