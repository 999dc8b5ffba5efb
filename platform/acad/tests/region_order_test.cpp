// The order of the regions made from curves: closed curves first, as given,
// then the loops chained from open curves.
#include "test_support.h"

namespace {

TEST(RegionOrder, ClosedCurvesComeFirstThenChainedLoops) {
    AcDbLine a(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    AcDbLine b(AcGePoint3d(10, 0, 0), AcGePoint3d(0, 10, 0));
    AcDbLine c(AcGePoint3d(0, 10, 0), AcGePoint3d(0, 0, 0));
    AcDbCircle small(AcGePoint3d(50, 0, 0), AcGeVector3d::kZAxis, 1);
    AcDbCircle large(AcGePoint3d(80, 0, 0), AcGeVector3d::kZAxis, 2);
    AcDbVoidPtrArray curves;
    curves.append(&a);
    curves.append(&large);
    curves.append(&b);
    curves.append(&c);
    curves.append(&small);
    AcDbVoidPtrArray regions;
    ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
    ASSERT_EQ(3, regions.length());
    const double want[] = {4 * M_PI, M_PI, 50};
    for (int i = 0; i < 3; i++) {
        double area = 0;
        auto* r = static_cast<AcDbRegion*>(regions[i]);
        ASSERT_EQ(Acad::eOk, r->getArea(area));
        EXPECT_NEAR(want[i], area, 1e-6) << i;
        delete r;
    }
}

}  // namespace
