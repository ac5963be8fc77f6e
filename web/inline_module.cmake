# Writes OUT: the page PAGE with its <script src="dithora.js"></script> replaced by the module SCRIPT
# itself, so the page is one file that needs nothing beside it.
file(READ ${PAGE} page)
file(READ ${SCRIPT} script)
set(tag "<script src=\"dithora.js\"></script>")
string(FIND "${page}" "${tag}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no ${tag}")
endif()
# Inside a script element only "</script" ends it; the module's text must not hold it.
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${SCRIPT} holds </script and can't be inlined")
endif()
string(REPLACE "${tag}" "<script>\n${script}\n</script>" page "${page}")
file(WRITE ${OUT} "${page}")
