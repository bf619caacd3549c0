/*
 * Registers the filter's mesh pointer as its one field.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/Fields.h"
#include "engine/render/Mesh.h"

namespace zz {

ZZ_DEFINE_COMPONENT(MeshFilter) { type.field("mesh", &MeshFilter::_mesh); }

}  // namespace zz
