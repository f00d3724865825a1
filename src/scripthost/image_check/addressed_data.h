// The data a module's runtime reads by address or offset rather than through the tables: the
// initial data of fields, which must fit in a section at the size of the field's type, and the
// embedded resources, which must fit in the resources the CLI header names.
#pragma once

#include "scripthost/image_check/image_layout.h"
#include "scripthost/image_check/metadata_tables.h"

namespace hm::image_check {

// Throws a Fault.
void checkAddressedData(const ImageLayout& layout, const MetadataTables& md);

}  // namespace hm::image_check
