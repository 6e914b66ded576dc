// Feeds arbitrary bytes to the mesh file reader: the input is written to a file in a private
// temporary folder and loaded into a mesh that already holds a polygon. A refused file must leave
// that mesh as it was; an accepted one must save and read back into as many polygons.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = FacetFuzz::scratchPath("input.mesh");
    const std::string output = FacetFuzz::scratchPath("output.mesh");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;

    // Two vertices: a polygon size no mesh type stores as it is.
    Facet::Mesh mesh(7);
    Facet::Polygon* held = new Facet::Polygon();
    held->addVertex(1, 2, 3);
    held->addVertex(4, 5, 6);
    mesh.addPolygon(held);

    if (!mesh.loadMesh(input.c_str())) {
        if (mesh.getPolygonCount() != 1 || mesh.getPolygon(0) != held || mesh.getMeshType() != 7)
            std::abort();
        return 0;
    }

    const unsigned int perPolygon = mesh.getMeshType() == 0 ? 4 : mesh.getMeshType() == 1 ? 3 : 1;
    unsigned int written = 0;
    for (const Facet::Polygon* polygon : mesh.polygons)
        written += (polygon->getVertexCount() + perPolygon - 1) / perPolygon;
    if (!mesh.saveToFile(output.c_str())) return 0;
    Facet::Mesh reloaded(0);
    if (!reloaded.loadMesh(output.c_str())) std::abort();
    if (reloaded.getPolygonCount() != written || reloaded.getMeshType() != mesh.getMeshType()) std::abort();
    return 0;
}
