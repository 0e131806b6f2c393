// The two faces a document's font table can name.
#pragma once

enum class FontFace { Times, Courier };
