// The sample's lit material: the vertex in eye space for the fragment's light.
varying vec3 eyePosition;
varying vec3 eyeNormal;
void main() {
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    eyeNormal = gl_NormalMatrix * gl_Normal;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
