// The affine transform's two compiled members, as the drawing uses them on
// Windows: a point maps to (x·sx + y·shx + tx, x·shy + y·sy + ty). Any thread.
#include <agg_trans_affine.h>

namespace agg {

// This transform, then `next`.
const trans_affine& trans_affine::multiply(const trans_affine& next) {
    const trans_affine first = *this;
    sx = first.sx * next.sx + first.shy * next.shx;
    shx = first.shx * next.sx + first.sy * next.shx;
    tx = first.tx * next.sx + first.ty * next.shx + next.tx;
    shy = first.sx * next.shy + first.shy * next.sy;
    sy = first.shx * next.shy + first.sy * next.sy;
    ty = first.tx * next.shy + first.ty * next.sy + next.ty;
    return *this;
}

// The transform that undoes this one; a degenerate one has no inverse and gives no meaningful result.
const trans_affine& trans_affine::invert() {
    const double reciprocal = determinant_reciprocal();
    const trans_affine original = *this;
    sx = original.sy * reciprocal;
    sy = original.sx * reciprocal;
    shy = -original.shy * reciprocal;
    shx = -original.shx * reciprocal;
    tx = -original.tx * sx - original.ty * shx;
    ty = -original.tx * shy - original.ty * sy;
    return *this;
}

}  // namespace agg
