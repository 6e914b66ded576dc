# Checks a physics module's symbols (cmake -DNM=<nm> -DMODULE=<file> -DNAME=<library> -P ...): the
# module defines its opener and nothing else of its own for others to call, and leaves the engine and
# the build stamp undefined, to be resolved from the program that loads it. Weak definitions (inline
# functions and templates the module's source expands) are allowed: the loader binds them to the
# program's copies.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE} OUTPUT_VARIABLE defined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [TDBR] [^\n]+" strong "${defined}")
set(names)
foreach(line ${strong})
  string(REGEX REPLACE "^[0-9a-f]+ [TDBR] " "" name "${line}")
  list(APPEND names ${name})
endforeach()
if(NOT names STREQUAL "luaopen_${NAME}")
  message(FATAL_ERROR "${MODULE} defines ${names}; it should define luaopen_${NAME} alone")
endif()
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE} OUTPUT_VARIABLE undefined)
# The services come from the program, and so does the build stamp, which the loader must find there.
foreach(symbol _ZN5Facet12CoreServices16overrideInstanceE "facetModuleStamp_[0-9a-f]+\n")
  if(NOT undefined MATCHES "${symbol}")
    message(FATAL_ERROR "${MODULE} does not leave ${symbol} to the program")
  endif()
endforeach()
message(STATUS "${MODULE}: defines luaopen_${NAME} alone and takes the engine and its stamp from the program")
