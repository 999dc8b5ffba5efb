#pragma once
// Result buffers, entity names and the RT status codes of the ADS layer.
#include "adesk.h"
#include "acadstrc.h"

typedef double ads_real;
typedef ads_real ads_point[3];
typedef intptr_t ads_name[2];
typedef ads_real ads_matrix[4][4];
typedef ads_real* ads_pointp;
typedef intptr_t* ads_namep;

#define X 0
#define Y 1
#define Z 2

struct ads_binary {
    short clen;
    char* buf;
};

union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    ACHAR* rstring;
    intptr_t rlname[2];
    int32_t rlong;
    int64_t mnInt64;
    struct ads_binary rbinary;
    unsigned char ihandle[8];
};

struct resbuf {
    struct resbuf* rbnext;
    short restype;
    union ads_u_val resval;
};

#define RTNONE 5000
#define RTREAL 5001
#define RTPOINT 5002
#define RTSHORT 5003
#define RTANG 5004
#define RTSTR 5005
#define RTENAME 5006
#define RTPICKS 5007
#define RTORINT 5008
#define RT3DPOINT 5009
#define RTLONG 5010
#define RTVOID 5014
#define RTLB 5016
#define RTLE 5017
#define RTDOTE 5018
#define RTNIL 5019
#define RTDXF0 5020
#define RTT 5021
#define RTRESBUF 5023
#define RTMODELESS 5027
#define RTLONG_PTR 5030
#define RTINT64 5031

#define RTNORM 5100
#define RTERROR (-5001)
#define RTCAN (-5002)
#define RTREJ (-5003)
#define RTFAIL (-5004)
#define RTKWORD (-5005)
#define RTINPUTTRUNCATED (-5008)

// How a value of a DXF group code (or an RT type) is kept in a result buffer.
enum AcDbGroupKind {
    kAcDbGroupNone = -1,
    kAcDbGroupString = 0,
    kAcDbGroupPoint,
    kAcDbGroupReal,
    kAcDbGroupShort,
    kAcDbGroupLong,
    kAcDbGroupInt64,
    kAcDbGroupName,     // an object id, as an entity name
    kAcDbGroupBinary,
    kAcDbGroupHandle,   // a handle as hex text
    kAcDbGroupBool
};
ACAD_API AcDbGroupKind acdbGroupKind(int restype);

ACAD_API void* acad_malloc(size_t n);
ACAD_API void acad_free(void* p);
ACAD_API struct resbuf* acutNewRb(int type);
ACAD_API int acutRelRb(struct resbuf* rb);
// Builds a chain from (type, value) pairs ended by 0; RTDXF0 stands for group 0.
ACAD_API struct resbuf* acutBuildList(int type, ...);
// A deep copy of a chain (texts and binary chunks included).
ACAD_API struct resbuf* acutCopyRb(const struct resbuf* rb);
ACAD_API int acutNewString(const ACHAR* src, ACHAR*& dst);
// Frees a text given out by this layer (readString, textString, getName …) and nulls the pointer.
ACAD_API void acutDelString(ACHAR*& s);
ACAD_API int acutPrintf(const ACHAR* format, ...);
// Where acutPrintf's text goes (the command line); tests and the host replace it.
typedef void (*AcutPrintSink)(const ACHAR* text);
ACAD_API AcutPrintSink acutSetPrintSink(AcutPrintSink sink);
ACAD_API void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result);
ACAD_API ads_real acutDistance(const ads_point p1, const ads_point p2);
ACAD_API ads_real acutAngle(const ads_point p1, const ads_point p2);
#define ads_name_set(from, to) ((to)[0] = (from)[0], (to)[1] = (from)[1])
#define ads_name_clear(name) ((name)[0] = (name)[1] = 0)
#define ads_name_nil(name) ((name)[0] == 0 && (name)[1] == 0)
#define ads_name_equal(a, b) ((a)[0] == (b)[0] && (a)[1] == (b)[1])
#define ads_point_set(from, to) ((to)[0] = (from)[0], (to)[1] = (from)[1], (to)[2] = (from)[2])
#define acdbNameSet ads_name_set
#define acdbNameClear ads_name_clear
#define acdbNameNil ads_name_nil
#define acdbNameEqual ads_name_equal
#define acdbPointSet ads_point_set
