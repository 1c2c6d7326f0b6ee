# cmake -DWINDRES=... -DPROGRAM=prog.exe -DMANIFEST=prog.manifest -DWORK=dir -P check-manifest.cmake
# Checks that the program embeds the manifest byte for byte as its process manifest (resource type
# 24, RT_MANIFEST; name 1) and that the manifest says what the programs need.
get_filename_component(name ${PROGRAM} NAME_WE)
set(res ${WORK}/${name}-resources.res)
execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O res -o ${res} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROGRAM}: its resources cannot be read")
endif()
file(READ ${res} resources HEX)
file(READ ${MANIFEST} manifest HEX)
file(SIZE ${MANIFEST} size)
# The resource header before the data: its size (little-endian), the header's size, type 24, name 1.
math(EXPR b0 "${size} & 255" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR b1 "(${size} >> 8) & 255" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR b2 "(${size} >> 16) & 255" OUTPUT_FORMAT HEXADECIMAL)
set(sizeHex "")
foreach(b ${b0} ${b1} ${b2})
  string(SUBSTRING "${b}" 2 -1 digits)
  string(LENGTH "${digits}" n)
  if(n EQUAL 1)
    set(digits "0${digits}")
  endif()
  string(APPEND sizeHex "${digits}")
endforeach()
string(FIND "${resources}" "${sizeHex}0020000000ffff1800ffff0100" header)
string(FIND "${resources}" "${manifest}" data)
math(EXPR odd "${data} % 2")
math(EXPR distance "${data} - ${header}")
if(header LESS 0 OR data LESS 0 OR odd OR NOT distance EQUAL 64)
  message(FATAL_ERROR "${PROGRAM} does not embed ${MANIFEST} as its manifest (resource 1 of type 24)")
endif()
file(READ ${MANIFEST} text)
foreach(needed
    "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"
    "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>"
    "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"
    "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"
    "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>"
    "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>")
  string(FIND "${text}" "${needed}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${MANIFEST} lacks ${needed}")
  endif()
endforeach()
message(STATUS "${PROGRAM}: manifest embedded, ${size} bytes")
