// The conjugation-class guesser over a dialog.
#include "dicteditor/conj_guess.h"

#include "platform/message_box.h"

namespace {

// Runs the lexicon's rules on a translation and turns a refusal into 0 plus a message box. A
// refusal with empty text gives no box. Advice is shown by a separate call, which reads the shared
// conj_advice_code.
int refused(const ConjRefusal &why)
{
    if (why.text[0])
        message_box(why.caption, why.text, box_ok);
    return 0;
}

}  // namespace

int guess_conj_class(WindowHandle, const char *yakugo, char *out, const char *jpos)
{
    ConjRefusal why;
    return conj_class_rules(yakugo, out, jpos, &why) ? 1 : refused(why);
}

int guess_jpos(WindowHandle, const char *yakugo, char *out)
{
    ConjRefusal why;
    return jpos_rules(yakugo, out, &why) ? 1 : refused(why);
}

void show_conj_advice(WindowHandle)
{
    const char *text = conj_advice_text(conj_advice_code);
    if (text)
        message_box("アドバイス", text, box_ok);
}
