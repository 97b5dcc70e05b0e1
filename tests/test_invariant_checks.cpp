// The player's invariant checks stop the program in every build, the release build with
// NDEBUG included: an index outside a plane or a table, a null item or a surface whose
// planes disagree is a bug that must not run on into memory it does not own.
#include "graphics/dyna_lay.h"
#include "graphics/las_grf.h"
#include "graphics/lay_ctrl.h"

#include <gtest/gtest.h>

#include <functional>

namespace narvo {
namespace {

TEST(InvariantChecks, StopTheProgramInEveryBuild) {
    struct TCase {
        const char* Name;
        std::function<void()> Run;
    };
    const TCase Cases[] = {
        {"mask row above the plane",
         [] {
             TMaskPlane Plane(4, 3, 0);
             Plane.Row(-1);
         }},
        {"mask row below the plane",
         [] {
             const TMaskPlane Plane(4, 3, 0);
             Plane.Row(3);
         }},
        {"layer table past its end",
         [] {
             TLayerCtrl Layers;
             Layers.Info(TLayerCtrl::MaxLayers);
         }},
        {"null dynamic item",
         [] {
             TDynamicLayer Layer;
             Layer.AddItem(nullptr);
         }},
        {"copy from a masked surface without its mask plane",
         [] {
             TLasGraphic Src, Dst;
             Src.SetAlphaMode(amMask);
             Src.MaskPlane.reset();
             Src.DrawTo(Dst, 0, 0, 1, 1, 0, 0);
         }},
        {"copy onto a surface whose mask plane is not its size",
         [] {
             TLasGraphic Src, Dst;
             Dst.SetAlphaMode(amMask);
             Dst.MaskPlane = std::make_unique<TMaskPlane>(2, 2, 0);
             Src.DrawTo(Dst, 0, 0, 1, 1, 0, 0);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_DEATH(C.Run(), "internal check failed");
    }
}

} // namespace
} // namespace narvo
