# cmake -DFROM=... -DTO=... -P crlf.cmake: copies a text file for Notepad:
# CR LF line ends, and a UTF-8 text that is not plain ASCII marked as such
# with a byte order mark, which every Notepad reads.
file(READ "${FROM}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(READ "${FROM}" hex HEX)
if(NOT hex MATCHES "^([0-7][0-9a-f])*$")
  string(ASCII 239 187 191 bom)
  set(text "${bom}${text}")
endif()
file(WRITE "${TO}" "${text}")
