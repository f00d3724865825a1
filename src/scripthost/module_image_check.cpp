/*
 * Runs the structural checks of a module image in a fixed sequence and turns the first Fault
 * thrown into the returned text; an empty string means that every step passed.
 */
#include "scripthost/module_image_check.h"

#include "scripthost/image_check/addressed_data.h"
#include "scripthost/image_check/image_layout.h"
#include "scripthost/image_check/image_reader.h"
#include "scripthost/image_check/metadata_tables.h"
#include "scripthost/image_check/method_body_check.h"
#include "scripthost/image_check/signature_check.h"
#include "scripthost/image_check/type_structure.h"

namespace hm {

std::string moduleImageFault(std::span<const std::uint8_t> image) {
    using namespace image_check;
    try {
        // Outside in: each step reads only what the steps before it have found sound.
        const ImageLayout layout(image);
        const MetadataTables md(layout);
        md.checkRows();
        const TypeStructure structure = checkTypeStructure(md, layout.entryPoint());
        SignatureCheck signatures(md, structure);
        signatures.checkAll();
        checkMethodBodies(layout, md, structure, signatures);
        checkAddressedData(layout, md);
        return {};
    } catch (const Fault& f) {
        // Only a Fault becomes a result; any other exception, such as a failed allocation, goes on
        // to the caller.
        return f.what();
    }
}

}  // namespace hm
