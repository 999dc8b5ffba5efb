// Rich text for the story model.
#include "worddoc.h"

namespace zkwd {

void WdDocument::LoadRtf(const std::string&) { throw WdError("rich text cannot be read yet"); }

std::string WdDocument::SaveRtf() const { throw WdError("rich text cannot be written yet"); }

}  // namespace zkwd
