// An answer Windows may withhold: the question needs rights the caller
// lacks, or cannot be asked.
#pragma once

namespace autologon {

enum class Known : unsigned char { Unknown, No, Yes };

}  // namespace autologon
